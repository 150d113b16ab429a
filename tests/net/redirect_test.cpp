// Where a redirect may lead: never from https down to plain http (a plain server stands by to record
// anything that would have gone out in the clear), up from http to https, and never with credentials
// to another host.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "net/errors.h"
#include "net/fetch.h"
#include "pages/requests.h"
#include "tests/support/raw_tls_server.h"

namespace {

using novawick::net::Response;
using novawick::net::TransportError;
using novawick::net::TransportFailure;
using novawick::testing::RawTlsServer;
using novawick::testing::ScriptedResponse;
using novawick::testing::ServerTransport;

// A client that reaches both servers.
novawick::net::ClientSettings bothServers(const RawTlsServer& secure, const RawTlsServer& plain) {
    auto settings = secure.clientSettings();
    const auto plainRoutes = plain.clientSettings().routes;
    settings.routes.insert(settings.routes.end(), plainRoutes.begin(), plainRoutes.end());
    return settings;
}

class RedirectTest : public testing::Test {
protected:
    // Runs a fetch that must fail and returns its error.
    TransportError failureOf(const std::function<Response()>& fetch) {
        try {
            const Response answer = fetch();
            ADD_FAILURE() << "succeeded with status " << answer.status << " and body \"" << answer.body << "\"";
        } catch (const TransportError& error) {
            return error;
        }
        return TransportError(TransportFailure::OtherFailure, "", "no failure");
    }

    RawTlsServer secure{{"raw.test", "other.test"}};
    RawTlsServer plain{{"plain.test"}, ServerTransport::Plain};
    novawick::net::HttpClient client{bothServers(secure, plain)};
};

TEST_F(RedirectTest, HttpsIsNeverFollowedDownToHttp) {
    secure.route("/c/2.html", ScriptedResponse::redirect(302, "http://plain.test/c/2.html"));
    secure.route("/search/", ScriptedResponse::redirect(307, "http://plain.test/search/"));
    secure.route("/up", ScriptedResponse::redirect(302, "http://plain.test/down"));
    plain.route("/cover.jpg", ScriptedResponse::redirect(301, "https://raw.test/up"));
    plain.setResponder([](const auto&) { return ScriptedResponse::text(200, "text from the plain site"); });

    struct Case {
        const char* name;
        std::function<Response()> fetch;
        const char* refusedTarget;
        std::size_t plainRequests;  // the first hop of a chain that starts on plain http
    };
    const std::vector<Case> cases = {
        {"page", [&] { return novawick::pages::pageFetch(client, secure.url("/c/2.html")); },
         "http://plain.test/c/2.html", 0},
        {"search post",
         [&] {
             return novawick::pages::searchPost(client, secure.url("/search/"), "searchkey=secret",
                                                {{"Content-Type", "application/x-www-form-urlencoded"}});
         },
         "http://plain.test/search/", 0},
        {"http up to https and down again",
         [&] { return novawick::net::plainFetch(client, plain.url("/cover.jpg")); }, "http://plain.test/down", 1},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const std::size_t before = plain.requests().size();
        const auto error = failureOf(item.fetch);
        EXPECT_EQ(error.failure(), TransportFailure::UnsupportedProtocol) << error.what();
        EXPECT_EQ(error.cause(), novawick::net::insecureRedirectCause(item.refusedTarget));
        EXPECT_EQ(plain.requests().size() - before, item.plainRequests);
    }
}

TEST_F(RedirectTest, HttpMayMoveUpToHttps) {
    plain.route("/cover.jpg", ScriptedResponse::redirect(301, "https://raw.test/cover.jpg"));
    secure.route("/cover.jpg", ScriptedResponse::text(200, "picture"));

    const auto answer = novawick::net::plainFetch(client, plain.url("/cover.jpg"));
    EXPECT_EQ(answer.body, "picture");
    EXPECT_EQ(answer.effectiveUrl, "https://raw.test/cover.jpg");
}

TEST_F(RedirectTest, CredentialsStayWithTheirHost) {
    secure.route("/away", ScriptedResponse::redirect(302, "https://other.test/landing"));
    secure.route("/along", ScriptedResponse::redirect(302, "/landing"));
    secure.route("/landing", ScriptedResponse::text(200, "landed"));
    const auto send = [this](std::string url, std::vector<novawick::net::HeaderField> headers) {
        client.send(novawick::net::Request{
            .method = novawick::net::Method::Get,
            .url = std::move(url),
            .headers = std::move(headers),
            .body = std::nullopt,
            .applyProfileTimeout = true,
        });
    };

    send("https://reader:password@raw.test/away", {});
    send("https://raw.test/away", {{"Authorization", "Bearer secret"}, {"Cookie", "session=secret"}});
    send("https://raw.test/along", {{"Authorization", "Bearer secret"}, {"Cookie", "session=secret"}});

    const auto requests = secure.requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].header("Authorization"), "Basic cmVhZGVyOnBhc3N3b3Jk");
    EXPECT_EQ(requests[2].header("Authorization"), "Bearer secret");
    for (const std::size_t hop : {1u, 3u}) {
        EXPECT_EQ(requests[hop].header("Host"), "other.test") << hop;
        EXPECT_EQ(requests[hop].headerCount("Authorization"), 0u) << hop;
        EXPECT_EQ(requests[hop].headerCount("Cookie"), 0u) << hop;
    }
    // On the same host the fields travel on, as they were given for that host.
    EXPECT_EQ(requests[5].header("Authorization"), "Bearer secret");
    EXPECT_EQ(requests[5].header("Cookie"), "session=secret");
}

}  // namespace
