#pragma once
// What an advert load asks the network for, and the builder that makes it.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ts {

enum class AdGender { unknown, male, female };

struct AdDate {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    bool operator==(const AdDate&) const = default;
};

struct AdRequest {
    std::vector<std::string> test_devices;
    std::vector<std::string> keywords;
    AdGender gender = AdGender::unknown;
    std::optional<AdDate> birthday;
    std::optional<bool> child_directed;  // unset: the network's default
    std::vector<std::pair<std::string, std::string>> extras;

    bool operator==(const AdRequest&) const = default;
};

class AdRequestBuilder {
public:
    AdRequestBuilder& add_test_device(std::string device_id);
    AdRequestBuilder& add_keyword(std::string keyword);
    AdRequestBuilder& set_gender(AdGender gender);
    AdRequestBuilder& set_birthday(AdDate date);
    AdRequestBuilder& tag_for_child_directed_treatment(bool child_directed);
    // A later value for the same key replaces the earlier one.
    AdRequestBuilder& add_extra(std::string key, std::string value);
    AdRequest build() const { return request_; }

private:
    AdRequest request_;
};

}  // namespace ts
