/*
 * Collects what forEachField hands out, absent fields included, so count() covers them too.
 */
#include "hosts/splitfields.h"

FieldList splitFields(std::string_view text, char separator, bool collapse) {
    FieldList list;
    forEachField(text, separator, collapse,
                 [&](std::optional<std::string_view> field) { list.fields.push_back(field); });
    return list;
}
