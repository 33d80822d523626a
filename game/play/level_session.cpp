#include "game/play/level_session.hpp"

#include "game/progress/modes.hpp"
#include "game/progress/saturating.hpp"

namespace ts {

namespace {

// By hits counted; five or more pays nothing and leaves the figures alone.
constexpr Payout level_payouts[] = {
    {"500", "400", "900", 900}, {"400", "300", "700", 700}, {"300", "200", "500", 500},
    {"200", "100", "300", 300}, {"100", "0", "100", 100},
};
// The advert pays twice the total again, and the panel's total shows that bonus.
constexpr Payout advert_payouts[] = {
    {"500", "400", "1800", 1800}, {"400", "300", "1400", 1400}, {"300", "200", "1000", 1000},
    {"200", "100", "600", 600},   {"100", "0", "200", 200},
};

const Payout* payout(const Payout (&table)[5], int hits) { return hits >= 0 && hits < 5 ? &table[hits] : nullptr; }

}  // namespace

int LevelSession::reward_for(int hits) {
    const Payout* p = payout(level_payouts, hits);
    return p ? p->coins : 0;
}

Hit LevelSession::hit() {
    // Once parked and paid, a knock on the frozen car must not change the reward or fail the level.
    Hit out;
    out.hits = hits_;
    if (parked_) {
        out.ignored = true;
        return out;
    }
    if (hits_ >= 4) fail(FailCause::hits);
    if (hits_count()) {
        // One icon goes per hit; the fifth hit leaves none, later ones change nothing.
        if (hits_ < 5) out.icons_left = 4 - hits_;
        hits_ = saturating_add(hits_, 1);
        out.counted = true;
    }
    out.hits = hits_;
    return out;
}

std::optional<Payout> LevelSession::pay(bool advert) {
    const Payout* p = payout(advert ? advert_payouts : level_payouts, hits_);
    if (!p) return std::nullopt;
    save_.add_coins(p->coins);
    return *p;
}

std::optional<Payout> LevelSession::pay_reward() { return pay(false); }

std::optional<Payout> LevelSession::parked() {
    parked_ = true;
    return pay(false);
}

std::optional<Payout> LevelSession::finish_reached() {
    // No countdown and no freeze: the zone itself is the end.
    complete();
    return pay(false);
}

std::optional<Payout> LevelSession::advert_watched() { return pay(true); }

std::string LevelSession::text_for(FailCause cause, std::string_view zone_text) const {
    switch (cause) {
        case FailCause::hits: return info_.hits_text;
        case FailCause::off_road: return info_.off_road_text;
        case FailCause::zone: return zone_text.empty() ? info_.general_text : std::string(zone_text);
        case FailCause::request: break;
    }
    return info_.general_text;
}

void LevelSession::fail(FailCause cause, std::string_view zone_text) {
    if (cause == FailCause::request && failure_) return;
    failure_ = Failure{cause, text_for(cause, zone_text)};
}

bool LevelSession::unlock(const LevelMode& mode, int level_count) {
    const LevelCompletion writes = complete_level(info_.level, save_.progress(mode), level_count);
    if (writes.progress) save_.set_progress(mode, *writes.progress);
    if (writes.finallevel) save_.set_final_level(*writes.finallevel);
    return writes.finallevel == 1;
}

bool LevelSession::rate_prompt_due() const {
    return !save_.rated() && info_.level % 3 == 0;
}

LevelEnd LevelSession::take_end() {
    LevelEnd end;
    if (complete_) {
        complete_ = false;
        end.completed = true;
        // A mode the game does not have unlocks nothing.
        if (info_.mode) end.last_level = unlock(*info_.mode, info_.level_count);
        end.rate_prompt = rate_prompt_due();
    }
    end.failure = std::move(failure_);
    failure_.reset();
    return end;
}

}  // namespace ts
