/*
 * Decides which advertisement addresses may be loaded, and shows or hides the two browser panes as
 * their loads finish. PageFailed hides a pane and sets view.adFailed, and PageLoaded checks that
 * flag, so a failed pane stays hidden even if a later load succeeds. Both ignore pane numbers
 * other than 1 and 2.
 */
#include "client/view/ad_panes.h"

#include <cctype>

namespace velmora::client {
namespace {

// The prefix must already be lowercase; only the text is lowered.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

bool ValidPane(int pane) { return pane == 1 || pane == 2; }

}  // namespace

bool IsAllowedAdvertAddress(std::string_view address) {
  std::string_view rest;
  if (StartsWithNoCase(address, "https://")) rest = address.substr(8);
  else if (StartsWithNoCase(address, "http://")) rest = address.substr(7);
  else return false;
  if (rest.empty() || rest.front() == '/') return false;
  for (char c : rest)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  return true;
}

// Any value other than 1 yields WebBrowser2, so callers keep pane within 1..2.
const char* PaneName(int pane) { return pane == 1 ? "WebBrowser1" : "WebBrowser2"; }

void PageLoaded(Scene& scene, TableView& view, int pane) {
  if (!ValidPane(pane) || view.adFailed[pane]) return;
  Control& ad = scene.main(PaneName(pane));
  if (pane == 1) {
    const Control& place = scene.main("Bird");
    // Pane 1 sits 2 units inside its Bird placeholder, while pane 2 takes imgAd2's corner exactly.
    ad.left = place.left + 2;
    ad.top = place.top + 2;
    ad.visible = true;
    // A page pane is a window of its own and shows above the caption strip
    // that reaches over its place.
    scene.bringToFront(ad);
  } else {
    const Control& place = scene.main("imgAd2");
    ad.left = place.left;
    ad.top = place.top;
    ad.visible = true;
    scene.bringToFront(ad);
  }
}

void PageFailed(Scene& scene, TableView& view, int pane) {
  if (!ValidPane(pane)) return;
  scene.main(PaneName(pane)).visible = false;
  view.adFailed[pane] = true;
}

}  // namespace velmora::client
