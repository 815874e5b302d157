// The hint-based policy (see hint_policy.cpp).
#pragma once

#include "bots/policy.h"

namespace velmora::bots {

PlayChoice ChooseHintPlay(const PlayView& view);

}  // namespace velmora::bots
