/*
 * Gathers the parts of an advert request in one AdRequest, with calls that chain because each
 * returns the builder itself. Test devices and keywords append and keep duplicates, while the
 * other values overwrite; build() copies, so the builder can go on to make variants.
 */
#include "platform/ads/ad_request.hpp"

#include <algorithm>

namespace ts {

AdRequestBuilder& AdRequestBuilder::add_test_device(std::string device_id) {
    request_.test_devices.push_back(std::move(device_id));
    return *this;
}

AdRequestBuilder& AdRequestBuilder::add_keyword(std::string keyword) {
    request_.keywords.push_back(std::move(keyword));
    return *this;
}

AdRequestBuilder& AdRequestBuilder::set_gender(AdGender gender) {
    request_.gender = gender;
    return *this;
}

AdRequestBuilder& AdRequestBuilder::set_birthday(AdDate date) {
    request_.birthday = date;
    return *this;
}

AdRequestBuilder& AdRequestBuilder::tag_for_child_directed_treatment(bool child_directed) {
    request_.child_directed = child_directed;
    return *this;
}

AdRequestBuilder& AdRequestBuilder::add_extra(std::string key, std::string value) {
    auto& extras = request_.extras;
    // Extras keep the order in which keys first came: a=1, b=2, a=3 ends as a=3, b=2.
    auto it = std::find_if(extras.begin(), extras.end(), [&](const auto& e) { return e.first == key; });
    if (it != extras.end()) it->second = std::move(value);
    else extras.emplace_back(std::move(key), std::move(value));
    return *this;
}

}  // namespace ts
