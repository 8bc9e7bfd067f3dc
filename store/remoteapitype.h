#pragma once

// Which of the store's two REST services a request goes to. It selects the
// base address, the form of the Authorization header and how a reply is
// judged (see NetworkReplyWrapper).
enum RemoteAPIType
{
    // The newer JSON service: "<api host>/api/vBeta", Authorization is the JWT
    // as it is; any 2xx reply succeeds.
    NewApi = 0,
    // The older REST service: "<web site>/api/v1", Authorization is "Bearer "
    // and the access token; a 2xx reply succeeds only with "status" "success".
    OldApi = 1
};
