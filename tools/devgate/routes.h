#pragma once
// The devgate's HTTP endpoints: the launcher's protocol over a cpp-httplib server.
#include "file_digest.h"
#include "login_page.h"
#include "publication.h"
#include "sign_in_store.h"

namespace httplib {
class Server;
}

namespace qv::devgate {

// Registers every endpoint on `server`. The references must outlive the server's serving.
void add_routes(httplib::Server& server, PublicationSource& publication, FileDigests& digests,
                SignInStore& sign_ins, SignInMode mode);

}  // namespace qv::devgate
