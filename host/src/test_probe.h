#pragma once

#include <webkit2/webkit2.h>

namespace hollowgate {

// Test builds only: every line the console prints is written to standard
// output as one JSON string a line, so desktop tests read exact text.
void install_test_probe(WebKitUserContentManager* content);

}  // namespace hollowgate
