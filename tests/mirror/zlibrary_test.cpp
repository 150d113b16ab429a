// The library-mirror client against several loopback HTTPS mirrors: which host is chosen and after how
// many probes, the search address, which result tables become records, and the book description.
#include "demo/loopback/loopback_site.h"
#include "mirror/zlibrary.h"
#include "net/errors.h"
#include "pages/errors.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace novawick {
namespace {

namespace fs = std::filesystem;
using loopback::LoopbackSite;
using loopback::SiteRequest;
using loopback::SiteResponse;

const std::vector<std::string>& hosts() { return Zlibrary::mirrorTable(); }

// A client that reaches each site under its host names and trusts every site's authority at once.
class Mirrors {
public:
    explicit Mirrors(std::vector<LoopbackSite*> sites, std::vector<net::LoopbackRoute> extraRoutes = {}) {
        std::string pattern = (fs::temp_directory_path() / "novawick-cas-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        net::ClientSettings settings;
        std::ofstream bundle(folder_ / "bundle.pem");
        for (LoopbackSite* site : sites) {
            net::ClientSettings own = site->clientSettings();
            settings.routes.insert(settings.routes.end(), own.routes.begin(), own.routes.end());
            std::ifstream ca(own.caFile);
            bundle << ca.rdbuf() << "\n";
        }
        settings.routes.insert(settings.routes.end(), extraRoutes.begin(), extraRoutes.end());
        bundle.close();
        settings.caFile = (folder_ / "bundle.pem").string();
        client_ = std::make_unique<net::HttpClient>(settings);
    }
    ~Mirrors() {
        client_.reset();
        fs::remove_all(folder_);
    }

    net::HttpClient& client() { return *client_; }

private:
    fs::path folder_;
    std::unique_ptr<net::HttpClient> client_;
};

void answer(LoopbackSite& site, int status) {
    site.get("/", [status](const SiteRequest&, SiteResponse& response) {
        response.status = status;
        response.body = "front";
    });
}

TEST(MirrorTable, HoldsEightyFiveBareHostNames) {
    ASSERT_EQ(hosts().size(), 85u);
    for (const std::string& host : hosts()) {
        EXPECT_EQ(host.find_first_of(":/ "), std::string::npos) << host;
        EXPECT_FALSE(host.empty());
    }
}

TEST(AvailableUrl, FirstHostAnsweringWinsWithOneRequest) {
    LoopbackSite first({hosts()[0]});
    answer(first, 200);
    Mirrors mirrors({&first});
    std::optional<Url> url = Zlibrary::availableURL(mirrors.client());
    ASSERT_TRUE(url);
    EXPECT_EQ(url->text(), "https://" + hosts()[0]);
    EXPECT_EQ(first.requestsServed(), 1u);
}

TEST(AvailableUrl, NotFoundMovesOnToTheNextHost) {
    LoopbackSite first({hosts()[0]});
    LoopbackSite second({hosts()[1]});
    answer(first, 404);
    answer(second, 200);
    Mirrors mirrors({&first, &second});
    EXPECT_EQ(Zlibrary::availableURL(mirrors.client())->text(), "https://" + hosts()[1]);
}

TEST(AvailableUrl, RedirectToAnAnsweringPageKeepsTheProbedAddress) {
    LoopbackSite first({hosts()[0]});
    LoopbackSite elsewhere({"elsewhere.invalid"});
    first.get("/", [](const SiteRequest&, SiteResponse& response) {
        response.status = 302;
        response.headers.emplace_back("Location", "https://elsewhere.invalid/landing");
    });
    elsewhere.serve("/landing", "ok");
    Mirrors mirrors({&first, &elsewhere});
    EXPECT_EQ(Zlibrary::availableURL(mirrors.client())->text(), "https://" + hosts()[0]);
}

TEST(AvailableUrl, AnUnreachableHostEndsTheProbing) {
    std::uint16_t closed = 0;
    {
        LoopbackSite gone({"gone.invalid"});
        closed = gone.port();
    }
    LoopbackSite second({hosts()[1]});
    answer(second, 200);
    Mirrors mirrors({&second}, {{hosts()[0], 443, closed}});
    EXPECT_THROW(Zlibrary::availableURL(mirrors.client()), net::TransportError);
    EXPECT_EQ(second.requestsServed(), 0u);
}

TEST(AvailableUrl, NoHostAnsweringGivesNothingAfterEveryProbe) {
    LoopbackSite all(hosts());
    answer(all, 503);
    Mirrors mirrors({&all});
    EXPECT_FALSE(Zlibrary::availableURL(mirrors.client()));
    EXPECT_EQ(all.requestsServed(), 85u);
    EXPECT_TRUE(Zlibrary::search(mirrors.client(), "x").empty());
}

std::string resultTable(const std::string& classes, const std::string& formats, const std::string& cover,
                        const std::string& href = "/book/1/x.html") {
    return "<table class=\"" + classes + "\"><tr><td><a href=\"" + href + "\"><img data-src=\"" + cover +
           "\"></a></td><td><h3><a href=\"" + href + "\">The  Book</a> <a>Part 2</a></h3>"
           "<div class=\"authors\"><a>Ann</a>, <a>Bob</a></div><div class=\"bookDetailsBox\">" +
           formats + "</div></td></tr></table>";
}

std::string property(const std::string& value) { return "<div class=\"property_value\">" + value + "</div>"; }

TEST(MirrorSearch, RequestsTheEncodedNameAndKeepsOnlyEpubTables) {
    LoopbackSite mirror({hosts()[0]});
    answer(mirror, 200);
    std::string target;
    std::string box = "<div id=\"searchResultBox\">" +
                      resultTable("resItemTable", property("2020") + property("EPUB, 1.2 MB"),
                                  "https://img.invalid/covers100/a/covers100.jpg") +
                      resultTable("resItemTable", property("EPUB") + property("PDF, 3 MB"), "https://img.invalid/b.jpg") +
                      resultTable("resItemTable", property("epub"), "https://img.invalid/c.jpg") +
                      resultTable("x resItemTable y", property("EPUB"), "https://img.invalid/d.jpg", "e/f") +
                      resultTable("other", property("EPUB"), "https://img.invalid/e.jpg") +
                      resultTable("resItemTable", property("EPUB"), "") +
                      resultTable("resItemTable", property("EPUB"), "https://user:secret@img.invalid/f.jpg") +
                      resultTable("resItemTable", property("EPUB"), "https://img.invalid/g.jpg", "@127.0.0.2:8443/g") +
                      "</div>";
    mirror.get("/s/三体 x?", [&](const SiteRequest& request, SiteResponse& response) {
        target = request.target;
        response.body = "<html><body>" + box + "</body></html>";
    });
    Mirrors mirrors({&mirror});
    std::vector<SearchResult> results = Zlibrary::search(mirrors.client(), "三体 x");
    EXPECT_EQ(target, "/s/%E4%B8%89%E4%BD%93%20x%3F");
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].name, "The Book Part 2");
    EXPECT_EQ(results[0].author, "Ann Bob");
    EXPECT_EQ(results[0].preview.text(), "https://img.invalid/covers200/a/covers200.jpg");
    EXPECT_EQ(results[0].url.text(), "https://" + hosts()[0] + "/book/1/x.html");
    EXPECT_EQ(results[0].type, ResultType::zlibrary);
    EXPECT_EQ(results[1].url.text(), "https://" + hosts()[0] + "/e/f");
    EXPECT_EQ(results[2].url.text(), "https://" + hosts()[0] + "/@127.0.0.2:8443/g");  // still on the mirror
}

TEST(MirrorSearch, PageWithoutResultBoxIsUnusable) {
    LoopbackSite mirror({hosts()[0]});
    answer(mirror, 200);
    mirror.get("/s/x?", [](const SiteRequest&, SiteResponse& response) { response.body = "<p>maintenance</p>"; });
    Mirrors mirrors({&mirror});
    try {
        Zlibrary::search(mirrors.client(), "x");
        ADD_FAILURE() << "no error";
    } catch (const pages::EmptyError& error) {
        EXPECT_EQ(std::string(error.what()), "https://" + hosts()[0] + "/s/x%3F: no element matches \"#searchResultBox\"");
    }
    mirror.get("/s/x?", [](const SiteRequest&, SiteResponse& response) {
        response.body = "<div id=\"searchResultBox\"><table><tr><td>none</td></tr></table></div>";
    });
    EXPECT_TRUE(Zlibrary::search(mirrors.client(), "x").empty());
}

TEST(MirrorIntro, DescriptionOrNothing) {
    LoopbackSite mirror({hosts()[0]});
    mirror.serve("/book/1", "<div id=\"bookDescriptionBox\">  A <b>fine</b>\n book. </div>");
    mirror.serve("/book/2", "<div id=\"other\">x</div>");
    Mirrors mirrors({&mirror});
    Url one = *Url::parse("https://" + hosts()[0] + "/book/1");
    Url two = *Url::parse("https://" + hosts()[0] + "/book/2");
    EXPECT_EQ(Zlibrary::getIntro(mirrors.client(), {"n", "a", one, one, ResultType::zlibrary}), "A fine book.");
    EXPECT_EQ(Zlibrary::getIntro(mirrors.client(), {"n", "a", two, two, ResultType::zlibrary}), "");
    EXPECT_EQ(mirror.requestsServed(), 2u);  // no mirror probing for a description
}

}  // namespace
}  // namespace novawick
