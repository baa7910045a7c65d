#pragma once

namespace computation {

// What a step of the computation answers: go on, or stop. A step that stops
// has told the user, or left the fault with its caller to report; it never
// throws to end the run.
enum class [[nodiscard]] Flow { goOn, stop };

} // namespace computation
