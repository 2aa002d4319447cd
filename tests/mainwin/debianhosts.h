#pragma once

// A Debian workstation's /etc/hosts as the installer leaves it and its user extends it: tabs,
// aliases, a comment, a line spaced by hand, IPv6 lines; and the same with a block list below.

#include "support/windowfixture.h"

#include <QItemSelectionModel>
#include <QTreeView>
#include <string>

inline const std::string kDebianHosts =
    "127.0.0.1\tlocalhost\n"
    "127.0.1.1\tworkstation.example.org\tworkstation\n"
    "192.0.2.10\tbuild.test\tbuild ci # the build server\n"
    "198.51.100.20   nas.test  nas\n"
    "\n"
    "# The following lines are desirable for IPv6 capable hosts\n"
    "::1     localhost ip6-localhost ip6-loopback\n"
    "ff02::1 ip6-allnodes\n"
    "ff02::2 ip6-allrouters\n";

// The file with an ad-blocking list of `count` lines after it.
inline std::string withBlockList(int count) {
    std::string text = kDebianHosts + "\n# blocked\n";
    for (int i = 0; i < count; ++i)
        text += "0.0.0.0 ads" + std::to_string(i) + ".example\n";
    return text;
}

// The entry of that host name that is not removed, or null.
inline HostEntry* entryNamed(WindowFixture& f, const std::string& name) {
    for (const auto& entry : f.app->table) {
        if (!entry->removed() && entry->hostName() == name)
            return entry.get();
    }
    return nullptr;
}

// Puts the cursor on the row of `name` and selects it, as a click does.
inline void selectHost(WindowFixture& f, const std::string& name) {
    QTreeView* list = f.window->hostList();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        if (index.data().toString().toStdString() == name) {
            list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
            return;
        }
    }
    ADD_FAILURE() << name << " is not listed";
}
