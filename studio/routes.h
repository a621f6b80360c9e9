// Every route the studio answers, in one table, behind its admission rules.
#pragma once

#include "studio/session.h"

namespace httplib {
class Server;
}  // namespace httplib

namespace studio {

void route(httplib::Server& server, session& s);

}  // namespace studio
