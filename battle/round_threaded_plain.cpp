// The threaded round loop compiled for untraced and uncounted play (tuning, trace-battle without files).
#include "battle/round_threaded_loop.h"

namespace redtrace {

template int play_turns_threaded<false, false>(battle_core&, battle_side&, battle_side&, std::uint8_t*, std::uint8_t*,
                                               counting, own_counter, own_counter, std::uint32_t, std::uint32_t (&)[2]);

}  // namespace redtrace
