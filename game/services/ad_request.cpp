/*
 * Builds afresh on each call the fixed request that banners and interstitials load with; rewarded
 * adverts use an empty builder instead.
 */
#include "game/services/ad_request.hpp"

namespace ts {

AdRequest CreateAdRequest() {
    return AdRequestBuilder()
        .add_test_device("SIMULATOR")
        .add_test_device("0123456789ABCDEF0123456789ABCDEF")
        .add_keyword("game")
        .set_gender(AdGender::male)
        .set_birthday({1985, 1, 1})
        .tag_for_child_directed_treatment(false)
        .add_extra("color_bg", "9B30FF")
        .build();
}

}  // namespace ts
