#include "engine/search_choice.h"

#include "engine/engine_state.h"
#include "search/classic/classic_search.h"
#include "search/modern/modern_search.h"

bool searchModern = false;

// A weakened game plays Classic whatever Search says.
const SearchKind& ChosenSearch() {
  return searchModern && !UCI_LimitStrength ? ModernSearch() : ClassicSearch();
}
