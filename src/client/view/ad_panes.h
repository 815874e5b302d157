// The two advertisement panes: hidden until their page has loaded, and
// hidden for good once a load failed. Only plain web pages are shown.
#pragma once

#include <string_view>

#include "client/view/scene.h"
#include "client/view/table_view.h"

namespace velmora::client {

// http:// or https:// followed by a host, with no spaces or control bytes.
bool IsAllowedAdvertAddress(std::string_view address);

// The browser control of pane 1 or 2: "WebBrowser1", "WebBrowser2".
const char* PaneName(int pane);

void PageLoaded(Scene& scene, TableView& view, int pane);
void PageFailed(Scene& scene, TableView& view, int pane);

}  // namespace velmora::client
