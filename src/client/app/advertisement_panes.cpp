// The two advertisement panes of the login result. A pane is shown only
// once its page has loaded (the presentation's advertisementLoaded); until
// then, and for good after a failure, it stays hidden.
#include "client/app/table_client.h"
#include "client/view/ad_panes.h"

namespace velmora::client {

void TableClient::openAdvertisementPanes(std::string_view first, std::string_view second) {
  const std::string_view addresses[2] = {first, second};
  for (int pane = 1; pane <= 2; ++pane) {
    const std::string_view address = addresses[pane - 1];
    // Without a first address the first pane is left exactly as it was (a
    // later login result may carry none and keeps the page already shown).
    if (pane == 1 && address.empty()) continue;
    Control& control = scene_.main(PaneName(pane));
    control.kind = ControlKind::Browser;
    control.caption = address;
    control.visible = false;
    // The second pane goes to its address even when that is empty: there is
    // no page, so it stays hidden. Anything but a plain web page (a file, a
    // script) is never handed to the browser: it counts as a page that failed
    // to load.
    if (address.empty()) continue;
    if (IsAllowedAdvertAddress(address))
      ports_.window.navigateAdvertisement(pane, address);
    else
      seams_->advertisementFailed(*this, pane);
  }
  // The second pane's place on the top bar shows, in front, until (and
  // unless) its page covers it.
  Control& place = scene_.main("imgAd2");
  place.visible = true;
  scene_.bringToFront(place);
}

}  // namespace velmora::client
