// The threaded round loop compiled for untraced play that counts where warriors execute (the hill).
#include "battle/round_threaded_loop.h"

namespace redtrace {

template int play_turns_threaded<false, counting::flat>(battle_core&, battle_side&, battle_side&, std::uint8_t*,
                                                        std::uint8_t*, own_counter, own_counter, std::uint32_t,
                                                        std::uint32_t (&)[2]);

}  // namespace redtrace
