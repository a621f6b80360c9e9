// Every route the studio answers, in one table, behind its admission rules.
#pragma once

#include "studio/connections.h"
#include "studio/session.h"

namespace studio {

// The answer of the route that `req` names, or why there is none.
http_answer answer(session& s, const http_request& req);

}  // namespace studio
