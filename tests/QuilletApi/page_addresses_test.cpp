// Addresses the site client reads from pages. A link joined to the site base must lead to the site
// itself (its scheme, host and port, no user name) whatever its text; one that leads elsewhere is an
// unusable entry or page and is never requested. A cover may live on any http or https host, read
// relative to the search answer as a browser reads an image's address, but never carries credentials.
#include "QuilletApi/quillet_api.h"
#include "QuilletApi/site.h"
#include "pages/errors.h"
#include "tests/QuilletApi/site_pages.h"
#include "tests/support/raw_tls_server.h"

#include <gtest/gtest.h>

#include <map>

namespace novawick {
namespace {

using testing::RawTlsServer;
using testing::ScriptedResponse;

const std::string kHost(site::kHost);
const std::string kBase = "https://" + kHost;
const std::string kElsewhere = "elsewhere.example";

// Joined to the site base, each of these leads somewhere else: another host through the user-info
// trick or a longer host name, another port, or the site itself with a user name (and so an
// "Authorization" header).
const std::vector<std::string> kLeavingPrefixes = {
    "@" + kElsewhere, "@127.0.0.2", ":8443", "@" + kHost + ":8443", "." + kElsewhere, "@" + kHost,
};

// One server for the site and for every place the prefixes lead to, so that a link leaving the site
// would be seen arriving rather than failing on a name lookup.
class EverywhereServer {
public:
    /// A client that reaches this server for the site and for every place the prefixes lead to.
    net::HttpClient& client() { return client_; }

    void route(std::string target, std::string page) {
        server_.route(std::move(target), ScriptedResponse::text(200, std::move(page)));
    }
    void route(std::string target, ScriptedResponse response) { server_.route(std::move(target), std::move(response)); }

    /// Every request arrived for the site itself, without credentials.
    void expectOnlySiteRequests() const {
        for (const testing::RecordedRequest& request : server_.requests()) {
            EXPECT_EQ(request.header("Host"), kHost) << request.target;
            EXPECT_EQ(request.headerCount("Authorization"), 0u) << request.target;
        }
    }

private:
    static net::ClientSettings everywhere(const RawTlsServer& server) {
        net::ClientSettings settings = server.clientSettings();
        settings.routes.push_back({"127.0.0.2", 443, server.port()});
        settings.routes.push_back({kHost, 8443, server.port()});
        return settings;
    }

    RawTlsServer server_{{kHost, kElsewhere, kHost + "." + kElsewhere}};
    net::HttpClient client_{everywhere(server_)};
};

SearchResult bookAt(const std::string& path) {
    Url url = *Url::parse(kBase + path);
    return SearchResult{"书", "作者", url, url, ResultType::vorune};
}

TEST(PageAddresses, LinksThatLeaveTheSiteAreSkippedAndNeverRequested) {
    EverywhereServer site;
    std::vector<testing::HitItem> items = {{"好", "/book/1/", "https://img.example/1.jpg", "作者：甲"}};
    std::vector<std::string> options = {"/list/1/"};
    std::vector<std::pair<std::string, std::string>> links;
    for (std::size_t i = 0; i < kLeavingPrefixes.size(); ++i) {
        const std::string& away = kLeavingPrefixes[i];
        const std::string chapter = "/c/" + std::to_string(i) + ".html";
        items.push_back({"坏", away + "/book/1/", "https://img.example/1.jpg", "作者：乙"});
        options.push_back(away + "/list/1/");
        links.emplace_back("第" + std::to_string(i) + "章", chapter);
        links.emplace_back("坏", away + chapter);
        site.route(chapter, testing::chapterPage({"一"}, "下一页", away + "/c/" + std::to_string(i) + "_2.html"));
        site.route("/c/" + std::to_string(i) + "_2.html", testing::chapterPage({"不该读到"}, "下一章", "/"));
    }
    links.emplace_back("同站", ":443/c/same.html");  // the site's own port, written out: still the site
    site.route("/c/same.html", testing::chapterPage({"同"}, "下一章", "/"));
    site.route("/search/", testing::searchPage(items));
    site.route("/book/1/", testing::bookPage("/read/1/"));
    site.route("/read/1/", testing::entryPage(options));
    site.route("/list/1/", testing::listPage(links));

    std::vector<SearchResult> hits = QuilletApi::search(site.client(), "x");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].url.text(), kBase + "/book/1/");

    std::vector<Content> chapters = QuilletApi::getContent(site.client(), bookAt("/book/1/"), std::nullopt, {});
    ASSERT_EQ(chapters.size(), kLeavingPrefixes.size() + 1);
    for (std::size_t i = 0; i < kLeavingPrefixes.size(); ++i) {
        EXPECT_EQ(chapters[i].title(), "第" + std::to_string(i) + "章");
        EXPECT_EQ(chapters[i].content(), std::vector<std::string>{"一"}) << kLeavingPrefixes[i];
    }
    EXPECT_EQ(chapters.back().content(), std::vector<std::string>{"同"});
    site.expectOnlySiteRequests();
}

TEST(PageAddresses, AReadLinkThatLeavesTheSiteMakesTheBookPageUnusable) {
    for (const std::string& away : kLeavingPrefixes) {
        EverywhereServer site;
        site.route("/book/1/", testing::bookPage(away + "/read/1/"));
        site.route("/read/1/", testing::entryPage({}));
        try {
            QuilletApi::getContent(site.client(), bookAt("/book/1/"), std::nullopt, {});
            ADD_FAILURE() << away << ": no error";
        } catch (const pages::EmptyError& error) {
            EXPECT_EQ(std::string(error.what()), kBase + "/book/1/: " + std::string(pages::kReadLinkOffSiteCause))
                << away;
        }
        site.expectOnlySiteRequests();
    }
}

TEST(SearchCovers, ResolveAgainstTheAnswerAsABrowserReadsThemAndNeverCarryCredentials) {
    struct Case {
        std::string source;
        std::string expected;  // "" when the hit is dropped
    } cases[] = {
        {"/cover/1.jpg", kBase + "/cover/1.jpg"},
        {"cover/2.jpg", kBase + "/results/cover/2.jpg"},  // relative to the answer after the redirect
        {"../3.jpg", kBase + "/3.jpg"},
        {"//img.example/4.jpg", "https://img.example/4.jpg"},
        {"http://img.example:8080/5.jpg", "http://img.example:8080/5.jpg"},
        {"https://img.example/6.jpg", "https://img.example/6.jpg"},
        {" \n/cover/7.jpg\t", kBase + "/cover/7.jpg"},
        {"", ""},
        {"   ", ""},
        {"https://user:secret@img.example/8.jpg", ""},
        {"//user@img.example/9.jpg", ""},
        {"ftp://img.example/10.jpg", ""},
        {"javascript:alert(1)", ""},
        {"data:image/png;base64,iVBORw0KGgo=", ""},
    };
    EverywhereServer site;
    std::vector<testing::HitItem> items;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        items.push_back({"书" + std::to_string(i), "/book/" + std::to_string(i) + "/", cases[i].source, "作者：某"});
    }
    site.route("/search/", ScriptedResponse::redirect(302, kBase + "/results/page.html"));
    site.route("/results/page.html", testing::searchPage(items));

    std::map<std::string, std::string> previews;
    for (const SearchResult& hit : QuilletApi::search(site.client(), "x")) previews[hit.name] = hit.preview.text();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto found = previews.find("书" + std::to_string(i));
        std::string preview = found == previews.end() ? "" : found->second;
        EXPECT_EQ(preview, cases[i].expected) << '"' << cases[i].source << '"';
    }
}

}  // namespace
}  // namespace novawick
