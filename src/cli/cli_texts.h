// The checker's Russian texts: usage, option messages and statuses of its own. Texts the window shares live
// in common/texts.h, the settings' messages in session/session_texts.h.
#pragma once

namespace tarvelin::cli_texts {

// The series search ended inside its first evaluations: %s the budget in seconds, %d the values per row.
inline constexpr const char* kNoRowInBudget =
    "tarvelin-check: за %s с не рассчитан ни один ряд из %d значений: увеличьте --seconds\n";

}  // namespace tarvelin::cli_texts
