#pragma once

#include <webkit2/webkit2.h>

namespace hollowgate {

// Test builds only: every line the console prints is written to standard
// output as one JSON value a line (a string, or for a picture line an object
// with its geometry), so desktop tests read exact text.
void install_test_probe(WebKitUserContentManager* content);

}  // namespace hollowgate
