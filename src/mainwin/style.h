#pragma once

// The application's style: the platform's own, except that fly-over texts of the toolbar
// appear after 100 ms instead of Qt's usual delay of about 700 ms.
void installHostkiteStyle();
