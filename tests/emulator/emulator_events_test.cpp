// The stored analytics events through the admin API: filters, paging, counts by type, and the
// parameters it refuses. Plus the store itself where the clock has to be exact (first-delivery
// times) or a file of an earlier emulator is carried over.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "emulator/event_store.h"
#include "emulator_fixture.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace {

using pinwood_test::EmulatorTest;
using pinwood_test::Json;
using vesk::emulator::EventQuery;
using vesk::emulator::EventStore;

using Ids = std::vector<std::string>;

// A header of a reply ("X-Total-Count"); none when absent.
std::optional<std::string> Header(const vesk::emulator::ClientReply& reply, const std::string& name) {
    // HTTP header names do not depend on letter case, so both the name asked for and each name
    // read are put in lower case before they are compared.
    std::string lowerName = name;
    std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(), ::tolower);
    size_t start = 0;
    while (start < reply.headers.size()) {
        size_t end = reply.headers.find('\n', start);
        // The last line may come without a newline; it then runs to the end of the text, and start
        // = end + 1 ends the loop.
        if (end == std::string::npos) end = reply.headers.size();
        std::string line = reply.headers.substr(start, end - start);
        start = end + 1;
        const size_t colon = line.find(':');
        // Lines without a colon, such as a status line or the empty line at the end, hold no
        // header and are passed over.
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        std::transform(key.begin(), key.end(), key.begin(), ::tolower);
        if (key != lowerName) continue;
        std::string value = line.substr(colon + 1);
        // Takes off the blanks after the colon and the carriage return at the end: " 230\r"
        // becomes "230". A value of blanks alone becomes an empty string, as both searches then
        // end in npos.
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of("\r ") + 1);
        return value;
    }
    return std::nullopt;
}

Ids IdsOf(const Json& rows) {
    Ids ids;
    for (const Json& row : rows) ids.push_back(row["event_id"]);
    return ids;
}

class EmulatorEvents : public EmulatorTest {
  protected:
    struct Page {
        long status = 0;
        Json rows;
        // Unset when the reply has no such header. For next, that is how a listing says it has
        // come to its end.
        std::optional<std::string> total, next;
    };

    // The query goes out as it is written, so the caller has to percent-encode it. On a refusal
    // the rows hold an object with "error" instead of a list, and a body that is not JSON does not
    // throw here.
    Page List(const std::string& query) {
        const auto reply = client_->Get("/_emulator/events" + (query.empty() ? "" : "?" + query));
        Page page;
        page.status = reply.status;
        page.rows = Json::parse(reply.body, nullptr, false);
        page.total = Header(reply, "X-Total-Count");
        page.next = Header(reply, "X-Next-Cursor");
        return page;
    }

    void Deliver(const Json& event) {
        // An ASSERT inside a helper leaves only the helper: the test is marked as failed but
        // carries on with its next line.
        ASSERT_EQ(client_->Call("/analytics/v3", event, /*form=*/true).reply.status, 200) << event.dump();
    }

    // Walks a listing to its end with cursor= (or after= the last row's seq): every row once.
    Json Walk(const std::string& filters, int limit, bool byCursor, int* pages) {
        Json all = Json::array();
        std::string position;
        *pages = 0;
        // The cap on pages ends the walk if the listing keeps handing out a position that leads
        // nowhere; the page count and the ids then fail in the test instead of the loop hanging.
        while (*pages < 1000) {
            std::string query = "limit=" + std::to_string(limit);
            if (!filters.empty()) query += "&" + filters;
            if (!position.empty()) query += "&" + position;
            const Page page = List(query);
            EXPECT_EQ(page.status, 200) << query << ": " << page.rows.dump();
            if (page.status != 200) break;
            ++*pages;
            EXPECT_LE(page.rows.size(), static_cast<size_t>(limit));
            for (const Json& row : page.rows) all.push_back(row);
            // The missing next cursor ends the walk, in both ways of paging. A short page is no
            // sign of the end to rely on, and a full one may be the last.
            if (!page.next) break;
            // The last row's seq works as a position because rows are listed in ascending seq and
            // after= starts just beyond the number given.
            position = byCursor ? "cursor=" + *page.next
                                : "after=" + std::to_string(page.rows.back()["seq"].get<int64_t>());
        }
        return all;
    }
};

// With no timestamp the key is removed and not set to null, so the event lacks it just as a real
// one would.
Json Event(const std::string& id, const std::string& type, std::optional<int64_t> timestamp) {
    Json event = pinwood_test::EmulatorTest::SampleEvent(id, type);
    if (timestamp) {
        event["event_timestamp"] = *timestamp;
    } else {
        event.erase("event_timestamp");
    }
    return event;
}

TEST_F(EmulatorEvents, FiltersSelectTheMatchingEventsInOrderOfFirstDelivery) {
    Start();
    // Events without a timestamp, or with one written as text, are off contract; served
    // leniently, the store still files them.
    Admin("PUT", "contract", Json{{"mode", "lenient"}});
    // The deliveries below file six events in the order a to f. The ids b and e arrive twice, so
    // they are the two that "repeats" finds, and they keep the place of their first delivery.
    Deliver(Event("a", "level_start", 1000));
    Deliver(Event("b", "level_end", 2000));
    Deliver(Event("c", "session_start", 3000));
    Deliver(Event("d", "level_start", std::nullopt));  // no timestamp: out of every time range
    Deliver(Event("e", "level_end", 5000));
    Deliver(Event("b", "level_end", 2000));  // a repeat
    Json textTime = Event("f", "ad_show", std::nullopt);
    textTime["event_timestamp"] = "4000";  // the same instant, written as text
    Deliver(textTime);
    Deliver(Event("e", "level_end", 5000));

    struct Case {
        const char* query;
        Ids ids;
    };
    // Time ranges choose by event_timestamp but the order stays that of arrival: from_ms=2000
    // lists e at 5000 before f at 4000. The lower bound is inclusive, so b at 2000 is in; d has no
    // time and drops out once a bound is given. "repeats=false" means no filter, not events
    // delivered just once.
    const Case cases[] = {
        {"", {"a", "b", "c", "d", "e", "f"}},
        {"event_type=level_end", {"b", "e"}},
        {"event_type=level_start,session_start", {"a", "c", "d"}},
        {"event_type=no_such_type", {}},
        {"event_id=c", {"c"}},
        {"event_id=c&event_type=level_end", {}},
        {"from_ms=2000", {"b", "c", "e", "f"}},
        {"to_ms=3000", {"a", "b"}},  // to is exclusive
        {"from_ms=2000&to_ms=4001", {"b", "c", "f"}},
        {"from_ms=3000&to_ms=3000", {}},
        {"repeats=true", {"b", "e"}},
        {"repeats=1&event_type=level_end&from_ms=3000", {"e"}},
        {"repeats=false", {"a", "b", "c", "d", "e", "f"}},
        // Values are bound, never SQL: a quote is part of a name.
        {"event_type=level_end'%20OR%20'1'%3D'1", {}},
        {"event_id=a'%20OR%201%3D1%20--", {}},
        // A name that is not UTF-8 text matches nothing (it is no internal error).
        {"event_type=level_e%F6nd", {}},
        {"event_type=level_end,%C3", {"b", "e"}},
    };
    for (const Case& c : cases) {
        const Page page = List(c.query);
        ASSERT_EQ(page.status, 200) << c.query << ": " << page.rows.dump();
        EXPECT_EQ(IdsOf(page.rows), c.ids) << c.query;
        // The total counts the matches of the filter. It arrives as header text, hence the
        // conversion of the expected size.
        EXPECT_EQ(page.total, std::to_string(c.ids.size())) << c.query;
        EXPECT_FALSE(page.next) << c.query << ": everything fits on one page";
    }

    // A row keeps the fields it always had, with its sequence number first.
    const Json b = List("event_id=b").rows.at(0);
    // The row counts deliveries, the first and its repeat, while the listing shows the event once.
    EXPECT_EQ(b["received"], 2);
    EXPECT_EQ(b["event"], Event("b", "level_end", 2000));
    EXPECT_LE(b["first_received_ms"], b["last_received_ms"]);
    EXPECT_EQ(b.begin().key(), "seq");

    // Quotes, backslashes and letters beyond ASCII come back as they were sent.
    const Json odd = SampleEvent("id \"quoted\" \u00fc", "typ\\e", {{"event_data", {{"text", "a\nb"}}}});
    Deliver(odd);
    // The query spells the id percent-encoded: %22 is the quote and %C3%BC the two UTF-8 bytes of
    // the letter U+00FC.
    const Json oddRows = List("event_id=id%20%22quoted%22%20%C3%BC").rows;
    ASSERT_EQ(oddRows.size(), 1u);
    EXPECT_EQ(oddRows[0]["event_id"], odd["event_id"]);
    EXPECT_EQ(oddRows[0]["event_type"], odd["event_type"]);
    EXPECT_EQ(oddRows[0]["event"], odd);

    // The first-delivery range, with bounds read from the rows themselves.
    const Json all = List("").rows;
    // Row 2 is c, the third to arrive. The emulator stamps deliveries with its own clock and
    // several may share a millisecond, so the expected ids are worked out from the rows and not
    // written down. The lower bound takes c in and the upper bound leaves it out, so the two lists
    // together hold each event once.
    const int64_t cFirst = all[2]["first_received_ms"];
    Ids expected;
    for (const Json& row : all)
        if (row["first_received_ms"].get<int64_t>() >= cFirst) expected.push_back(row["event_id"]);
    EXPECT_EQ(IdsOf(List("received_from_ms=" + std::to_string(cFirst)).rows), expected);
    Ids before;
    for (const Json& row : all)
        if (row["first_received_ms"].get<int64_t>() < cFirst) before.push_back(row["event_id"]);
    EXPECT_EQ(IdsOf(List("received_to_ms=" + std::to_string(cFirst)).rows), before);
}

TEST_F(EmulatorEvents, PagingWalksEveryEventOnceWhileEventsKeepArriving) {
    Start();
    constexpr int kEvents = 230;  // more than the default page of 100
    // Event i has the timestamp 1000 + i, and every third one, starting with 0, is a level_end.
    // That makes 77 of the 230, the last being number 228.
    for (int i = 0; i < kEvents; ++i)
        Deliver(Event("ev-" + std::to_string(i), i % 3 == 0 ? "level_end" : "level_start", 1000 + i));

    const Page first = List("");
    EXPECT_EQ(first.rows.size(), 100u) << "a listing without limit is one page of 100";
    EXPECT_EQ(first.total, std::to_string(kEvents));
    ASSERT_TRUE(first.next);

    const auto isEnd = [](int i) { return i % 3 == 0; };
    struct Case {
        const char* filters;
        int limit;
        bool byCursor;
        std::function<bool(int)> matches;  // of event i
        int expectedPages;
    };
    // Pages are the matches divided by the limit, rounded up: 230 by 7 gives 33 and 77 by 9 gives
    // 9. A limit of exactly 230 needs one page, so a full last page must not offer a cursor to an
    // empty one. The last row takes events 50 to 149, of which 33 are level_end; the other 67 fill
    // 7 pages of 10.
    const Case cases[] = {
        {"", 100, true, [](int) { return true; }, 3},
        {"", 7, false, [](int) { return true; }, 33},
        {"", 230, true, [](int) { return true; }, 1},
        {"", 1000, true, [](int) { return true; }, 1},
        {"event_type=level_end", 9, true, isEnd, 9},
        {"from_ms=1050&to_ms=1150&event_type=level_start", 10, false,
         [&](int i) { return !isEnd(i) && i >= 50 && i < 150; }, 7},
    };
    for (const Case& c : cases) {
        int pages = 0;
        const Json walked = Walk(c.filters, c.limit, c.byCursor, &pages);
        Ids expected;
        for (int i = 0; i < kEvents; ++i)
            if (c.matches(i)) expected.push_back("ev-" + std::to_string(i));
        EXPECT_EQ(IdsOf(walked), expected) << c.filters << " limit " << c.limit << ": none lost or doubled";
        EXPECT_EQ(pages, c.expectedPages) << c.filters << " limit " << c.limit;
    }

    // The tests' own reader pages the same way.
    Ids all;
    for (int i = 0; i < kEvents; ++i) all.push_back("ev-" + std::to_string(i));
    EXPECT_EQ(IdsOf(emulator_->Events("", 11)), all);
    // The second argument is the page size; a reader that stopped after its first page would
    // return 5 here and not 77.
    EXPECT_EQ(emulator_->Events("event_type=level_end", 5).size(), 77u);

    // Events that arrive mid-walk come at its end; a repeat of a walked one does not move it.
    Page page = List("limit=200");
    ASSERT_TRUE(page.next);
    EXPECT_EQ(List("repeats=true").total, "0");
    // Its timestamp of 1 is older than that of any other event, yet it has to come last, because
    // the listing follows arrival and not event time.
    Deliver(Event("late", "level_end", 1));
    Deliver(Event("ev-5", "level_start", 1005));
    EXPECT_EQ(List("repeats=true").total, "1") << "a repeat alone changes what matches";
    page = List("limit=200&cursor=" + *page.next);
    Ids tail = IdsOf(page.rows);
    // The first page ended with ev-199, so ev-200 to ev-229 are left: 30 events, and "late" makes
    // 31. The repeat of ev-5 adds no row.
    ASSERT_EQ(tail.size(), 31u);
    EXPECT_EQ(tail.front(), "ev-200");
    EXPECT_EQ(tail.back(), "late");
    EXPECT_FALSE(page.next);
    // The total covers the whole listing and not what remains after the cursor: 230 and "late"
    // make 231.
    EXPECT_EQ(page.total, std::to_string(kEvents + 1));

    // A reset never hands out a number again, so an old cursor cannot land among new events.
    const std::string oldCursor = List("limit=5").next.value();
    Admin("POST", "reset");
    EXPECT_EQ(List("").total, "0");
    Deliver(Event("after-reset", "level_end", 1));
    EXPECT_EQ(IdsOf(List("").rows), Ids{"after-reset"});
    // The old cursor stands just after the fifth event. If numbering began again at the start, the
    // new event would get a lower number than that and be skipped; as it goes on, the event lies
    // beyond the cursor and is listed.
    EXPECT_EQ(IdsOf(List("limit=5&cursor=" + oldCursor).rows), Ids{"after-reset"});
}

TEST_F(EmulatorEvents, CountsByTypeIncludeRepeats) {
    Start();
    EXPECT_EQ(Admin("GET", "events/counts"),
              (Json{{"events", 0}, {"deliveries", 0}, {"repeats", 0}, {"by_type", Json::object()}}));
    // Two session events arrive in four deliveries, and so do the three level events of the next
    // line. With the untyped one that makes 6 events and 9 deliveries, and repeats are the
    // difference, 3.
    for (const char* id : {"s1", "s2", "s1", "s1"}) Deliver(Event(id, "session_start", 1));
    for (const char* id : {"l1", "l2", "l3", "l2"}) Deliver(Event(id, "level_end", 1));
    // An event without a type is off contract; served leniently, it counts under "".
    Admin("PUT", "contract", Json{{"mode", "lenient"}});
    Deliver(Json{{"event_id", "untyped"}});
    EXPECT_EQ(Admin("GET", "events/counts"),
              (Json{{"events", 6},
                    {"deliveries", 9},
                    {"repeats", 3},
                    {"by_type",
                     {{"", {{"events", 1}, {"deliveries", 1}}},
                      {"level_end", {{"events", 3}, {"deliveries", 4}}},
                      {"session_start", {{"events", 2}, {"deliveries", 4}}}}}}));
    // The status counts distinct events, not deliveries, so it says 6 and not 9.
    EXPECT_EQ(Admin("GET", "status")["events"], 6);
}

TEST_F(EmulatorEvents, BadParametersAreRefusedWithTheReason) {
    Start();
    Deliver(Event("a", "level_end", 1));
    Deliver(Event("b", "level_end", 2));
    // Two events and a page of one leave something to follow, so a cursor is certain to be there.
    // It belongs to the listing without filters, which one of the cases below relies on.
    const std::string cursor = List("limit=1").next.value();
    struct Case {
        std::string query;
        const char* reason;
    };
    // The bad numbers cover each way of failing: no digits, text after the digits, a fraction,
    // nothing at all, and a value too large for 64 bits. A range whose ends are equal is allowed
    // and lists nothing; just an end before its start is refused.
    const Case cases[] = {
        {"limit=0", "limit is 1 to 1000"},
        {"limit=1001", "limit is 1 to 1000"},
        {"limit=ten", "limit must be a whole number"},
        {"limit=5x", "limit must be a whole number"},
        {"from_ms=", "from_ms must be a whole number"},
        {"to_ms=1.5", "to_ms must be a whole number"},
        {"received_from_ms=99999999999999999999", "received_from_ms must be a whole number"},
        {"from_ms=10&to_ms=5", "from_ms is after to_ms"},
        {"received_from_ms=10&received_to_ms=5", "received_from_ms is after received_to_ms"},
        {"repeats=yes", "repeats is true or false"},
        {"event_type=a,,b", "event_type has an empty name"},
        {"event_type=a,", "event_type has an empty name"},
        {"event_type=a&event_type=b", "given more than once (use a comma list)"},
        {"event_id=", "event_id is empty"},
        {"after=-1", "after is a sequence number"},
        {"after=1&cursor=" + cursor, "give cursor or after, not both"},
        {"cursor=12", "the cursor is not one this emulator handed out"},
        {"cursor=x.00000000", "the cursor is not one this emulator handed out"},
        {"cursor=" + cursor + "&event_type=level_start",
         "the cursor belongs to a listing with other filters"},
        {"evnt_type=level_end", "unknown parameter evnt_type"},
    };
    for (const Case& c : cases) {
        const Page page = List(c.query);
        EXPECT_EQ(page.status, 400) << c.query;
        // A listing that was wrongly served is an array, on which value() would throw; the check
        // turns that into an empty reason and a readable failure.
        const std::string reason = page.rows.is_object() ? page.rows.value("error", "") : "";
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.query << ": " << reason;
    }
    // The counts take no filter, so a parameter that the listing knows is refused here.
    EXPECT_EQ(client_->Get("/_emulator/events/counts?event_type=a").status, 400);
    // A cursor is good for another page size, and the store is untouched by all of the above.
    EXPECT_EQ(IdsOf(List("limit=50&cursor=" + cursor).rows), Ids{"b"});
    // and for the same type list in another order.
    const std::optional<std::string> typed = List("limit=1&event_type=level_end,other").next;
    ASSERT_TRUE(typed);
    // The cursor is tied to the filter as a set of types, not to the text of the query, so the
    // names may change places. It stands after a, which leaves b.
    EXPECT_EQ(IdsOf(List("event_type=other,level_end&cursor=" + *typed).rows), Ids{"b"});
    EXPECT_EQ(List("").total, "2");
}

// The store itself: first deliveries at exact instants.
TEST(EventStore, FirstDeliveryRangeAndTimestampsAsStored) {
    std::string error;
    const auto store = EventStore::Open("", &error);
    ASSERT_TRUE(store) << error;
    // The ids e0 to e4 are first delivered at 100, 200, 300, 400 and 500. Passing the time in is
    // what makes exact bounds testable.
    for (int i = 0; i < 5; ++i) {
        const std::string id = "e" + std::to_string(i);
        ASSERT_TRUE(store->Add(id, "t", Json{{"event_id", id}}, 100 * (i + 1), &error)) << error;
    }
    ASSERT_EQ(store->Add("e0", "t", Json{{"event_id", "e0"}}, 900, &error), false) << "a repeat";

    struct Case {
        std::optional<int64_t> from, to;
        Ids ids;
    };
    // The lower bound is inclusive and the upper one exclusive: 200 takes in e1, and 300 leaves
    // out e2. Nothing was first delivered after 500, and the repeat at 900 must not make e0 match
    // a range that starts at 501.
    const Case cases[] = {
        {200, std::nullopt, {"e1", "e2", "e3", "e4"}},  // e0's repeat at 900 leaves its first delivery
        {std::nullopt, 300, {"e0", "e1"}},
        {200, 400, {"e1", "e2"}},
        {501, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        EventQuery query;
        query.receivedFromMs = c.from;
        query.receivedToMs = c.to;
        const auto page = store->List(query, &error);
        ASSERT_TRUE(page) << error;
        EXPECT_EQ(IdsOf(Json::parse(page->rows)), c.ids) << c.from.value_or(-1) << ".." << c.to.value_or(-1);
    }

    struct Timestamp {
        Json value;
        std::optional<int64_t> ms;
    };
    // A whole number counts, and so does text made of digits alone. A sign, an exponent or a
    // fraction does not, nor does a value beyond a signed 64-bit integer, such as
    // 18446744073709551615, the largest unsigned one. Those give no time instead of a wrong one.
    const Timestamp timestamps[] = {
        {1700000000123, 1700000000123},
        {"1700000000123", 1700000000123},
        {"", std::nullopt},
        {"17e11", std::nullopt},
        {"-5", std::nullopt},
        {1.5, std::nullopt},
        {true, std::nullopt},
        {Json::array({1}), std::nullopt},
        {18446744073709551615u, std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Timestamp& t : timestamps)
        EXPECT_EQ(EventStore::EventTimeMs(Json{{"event_timestamp", t.value}}), t.ms) << t.value.dump();
    // An event that is not an object has no timestamp to read and must not throw.
    EXPECT_EQ(EventStore::EventTimeMs(Json::array()), std::nullopt);
}

// A store file written by the emulator before events had sequence numbers: its events, their
// counts and their order survive, and new events and repeats go on from there.
TEST(EventStore, CarriesOverAStoreOfTheEarlierLayout) {
    const auto dir = pinwood_test::FreshDir("emulator_tests", pinwood_test::CurrentTestName());
    {
        // Builds the old table with plain SQL, as EventStore writes the new layout. The file name
        // has to be the one that EventStore opens in its folder. The ids are out of alphabetical
        // order, "z-first" ahead of "a-second", so a listing sorted by id would be noticed.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "analytics.sqlite").string().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE events(event_id TEXT PRIMARY KEY, event_type TEXT NOT NULL,"
                               " received INTEGER NOT NULL, first_received_ms INTEGER NOT NULL,"
                               " last_received_ms INTEGER NOT NULL, event TEXT NOT NULL);"
                               "INSERT INTO events VALUES('z-first', 'level_end', 3, 10, 30,"
                               " '{\"event_id\":\"z-first\",\"event_timestamp\":5000}');"
                               "INSERT INTO events VALUES('a-second', 'session_start', 1, 20, 20,"
                               " '{\"event_id\":\"a-second\"}');"
                               "INSERT INTO events VALUES('broken', 'level_end', 1, 25, 25, 'not json');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Closed before the store opens the same file, so no second connection is in the way when
        // the table is changed over.
        sqlite3_close(db);
    }
    std::string error;
    auto store = EventStore::Open(dir.string(), &error);
    ASSERT_TRUE(store) << error;
    ASSERT_EQ(store->Add("new", "level_end", Json{{"event_id", "new"}}, 40, &error), true) << error;
    // This repeat has no event_timestamp. The row must keep the event of its first delivery, so
    // the time 5000 has to be there still when the checks below read it.
    ASSERT_EQ(store->Add("z-first", "level_end", Json{{"event_id", "z-first"}}, 50, &error), false);

    auto page = store->List(EventQuery{}, &error);
    ASSERT_TRUE(page) << error;
    EXPECT_EQ(IdsOf(Json::parse(page->rows)), (Ids{"z-first", "a-second", "broken", "new"}));
    const Json rows = Json::parse(page->rows);
    EXPECT_EQ(page->count, 4u);
    // The count goes on from the old file: 3 deliveries carried over and the one just added.
    EXPECT_EQ(rows[0]["received"], 4);
    EXPECT_EQ(rows[0]["last_received_ms"], 50);
    EXPECT_EQ(rows[0]["event"], (Json{{"event_id", "z-first"}, {"event_timestamp", 5000}}))
        << "the first delivery";
    EXPECT_TRUE(rows[2]["event"].is_null()) << "a text that does not parse lists as null";
    EventQuery timed;
    // Just one event has a time of 5000 or later. The old table had no column for it, so it must
    // have been read out of the stored JSON; the text that does not parse gets no time and does
    // not stop the change of layout.
    timed.fromMs = 5000;
    EXPECT_EQ(IdsOf(Json::parse(store->List(timed, &error)->rows)), Ids{"z-first"})
        << "timestamps read on the way over";

    // Opened again, it is already in the new layout.
    store.reset();
    // The first store is released before this, so the second one finds a file already changed over
    // and must neither convert it again nor double its rows.
    store = EventStore::Open(dir.string(), &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->Count(), 4);
    const auto counts = store->Counts(&error);
    ASSERT_TRUE(counts) << error;
    // Deliveries add up to 4 for z-first and 1 each for a-second, broken and new, which makes 7
    // for the 4 events.
    EXPECT_EQ(counts->deliveries, 7);
}

}  // namespace
