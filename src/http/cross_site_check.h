#pragma once

#include "http/http_request.h"

// Whether a request comes from a page of another site: the browser's "Sec-Fetch-Site" says "cross-site" or
// "same-site", or its Origin header (or, without one, its Referer) names a host or port other than the one
// the request was sent to (its Host header). An opaque origin ("null") counts as another site unless
// "Sec-Fetch-Site" says "same-origin". A request that carries none of these headers — a server or a
// script, such as Papi's notifications, or an address typed or scanned — is not judged here.
bool comesFromAnotherSite(const HttpRequest &request);
