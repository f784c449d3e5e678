#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vt480 {

// Whether bytes begin with a whole frame of length bytes whose last two are the CRC-16/MODBUS of
// the ones before them, low byte first. Bytes behind the frame are not looked at.
bool HoldsCheckedFrame(std::span<const uint8_t> bytes, size_t length);

// A Modbus exception reply is 5 bytes: address, the function with its top bit set, the exception
// code and the check. Gives the code when bytes begin with one to the given function.
std::optional<uint8_t> ExceptionCode(std::span<const uint8_t> bytes, uint8_t function);

// What the bytes received after a request amount to, judged against that request.
enum class ReplyVerdict {
    Good,           // a whole reply with a matching check, from the addressed device, as asked
    Incomplete,     // fewer bytes than the reply needs so far
    BadCheck,       // the CRC-16/MODBUS at its end does not match its bytes
    Exception,      // the device refused the request with a Modbus exception
    WrongAddress,   // a whole, checked reply from another device
    WrongFunction,  // a whole, checked reply to another function
    WrongByteCount, // a register read's reply whose byte count is not what was asked
    WrongEcho,      // a register write's reply that does not repeat the request
};

struct ReplyCheck
{
    ReplyVerdict verdict = ReplyVerdict::Incomplete;
    size_t received = 0;   // bytes received
    size_t expected = 0;   // bytes the reply needs: the normal reply's, or 5 for an exception;
                           // 0 for a request whose reply length is unknown
    uint8_t found = 0;     // WrongAddress, WrongFunction, WrongByteCount: the byte found ...
    uint8_t wanted = 0;    // ... and the byte the request asked for
    uint8_t exception = 0; // Exception: its code
    friend bool operator==(const ReplyCheck &, const ReplyCheck &) = default;
};

// The length of the normal Modbus RTU reply to a request frame of at least 6 bytes: for reads of
// bits (functions 1, 2) and registers (3, 4) from the count asked, for single writes (5, 6) the
// 8-byte echo, for the device-information read (26 hex) its 16 bytes. 0 for any other function
// and for a read of a count that Modbus does not allow (none, or more than one reply carries).
size_t ExpectedReplyLength(std::span<const uint8_t> request);

// The verdict on the bytes received since the request was sent, taking the reply to start at the
// first of them. Only the reply's length of bytes is looked at; anything behind it is not part of
// it. A request sent to the address read's station 250 is answered from the controller's own
// address, so any address is right there.
ReplyCheck CheckReply(std::span<const uint8_t> request, std::span<const uint8_t> received);

// The Modbus name of an exception code ("illegal data address"), or "unknown exception".
std::string_view ExceptionName(uint8_t code);

// The verdict in a few words: "good", "incomplete (5 of 19 bytes)", "bad check",
// "exception 2 (illegal data address)", "wrong address (7, expected 1)", ...
std::string DescribeReply(const ReplyCheck &check);

} // namespace vt480
