// The simulator's side of a serial device server: its Modbus TCP gateway and its TCP options.

#include "sim/gateway.h"
#include "sim/options.h"

#include "hex.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vt480::sim {
namespace {

Bytes Hex(std::string_view text)
{
    return test::FromHex(text);
}

TEST(ModbusTcpGateway, PutsRequestsOnTheLineAndRepliesBackUnderTheirTransaction)
{
    ModbusTcpGateway gateway;
    // Two requests in one piece, the second cut short: the first goes on the line at once.
    const Bytes stream = Hex("000100000006010300000007"
                             "abcd00000006fa0300000001");
    EXPECT_EQ(gateway.received(std::span(stream).first(15)),
              std::vector<Bytes>{Hex("0103000000070408")});
    EXPECT_EQ(gateway.received(std::span(stream).subspan(15)),
              std::vector<Bytes>{Hex("fa03000000019181")});

    // The controller answers the address read from its own address, which becomes the unit id.
    EXPECT_EQ(gateway.reply(Hex("0703020007"
                                "0586")),
              std::nullopt)
        << "a spoiled check";
    EXPECT_EQ(gateway.reply(Hex("01030200eb"
                                "f80b")),
              Hex("abcd00000005010302"
                  "00eb"));
    EXPECT_TRUE(gateway.takeDiscarded().empty());

    // What is not Modbus TCP is dropped, and a new connection starts afresh.
    const Bytes rtu = Hex("01030e00eb00000001012c006400050000cba8");
    EXPECT_TRUE(gateway.received(rtu).empty());
    EXPECT_EQ(gateway.takeDiscarded(), rtu);
    gateway.reset();
    EXPECT_EQ(gateway.reply(Hex("01030200eb"
                                "f80b")),
              Hex("000000000005010302"
                  "00eb"));
}

TEST(SimulatorOptions, ServeATcpPortInEitherForm)
{
    struct Case
    {
        std::vector<std::string_view> args;
        bool ok;
        int port;
        bool modbus;
        const char *host;
    };
    const Case cases[] = {
        {{"--tcp", "0"}, true, 0, false, "127.0.0.1"},
        {{"--tcp", "4001", "--tcp-mode", "rtu"}, true, 4001, false, "127.0.0.1"},
        {{"--tcp=502", "--tcp-mode=mbap", "--tcp-host", "::1"}, true, 502, true, "::1"},
        {{"--tcp", "65536"}, false, 0, false, ""},
        {{"--tcp", "-1"}, false, 0, false, ""},
        {{"--tcp", "0", "--tcp-mode", "ascii"}, false, 0, false, ""},
        {{"--tcp", "0", "--tcp-host", ""}, false, 0, false, ""},
        {{"--tcp", "0", "--device", "/dev/ttyUSB0"}, false, 0, false, ""},
        {{"--tcp", "0", "--link", "/tmp/x"}, false, 0, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ParsedOptions parsed = ParseOptions(c.args);
        ASSERT_EQ(parsed.options.has_value(), c.ok) << parsed.error;
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed.options->tcpPort, c.port);
        EXPECT_EQ(parsed.options->tcpModbus, c.modbus);
        EXPECT_EQ(parsed.options->tcpHost, c.host);
    }
    EXPECT_EQ(ParseOptions(std::vector<std::string_view>{}).options->tcpPort, -1);
}

} // namespace
} // namespace vt480::sim
