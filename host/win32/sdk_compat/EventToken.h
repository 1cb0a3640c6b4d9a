// Microsoft's WebView2.h includes the event token header by its MSVC name;
// mingw-w64 ships it in lower case.
#include <eventtoken.h>
