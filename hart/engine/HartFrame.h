#pragma once

#include <QByteArray>

// HART request frames and the check of their answers.
//
// Request:  delimiter (0x02 short / 0x82 long), address (1 or 5 bytes), command,
//           byte count, data, check byte (XOR from the delimiter on).
// Answer:   delimiter (0x06 short / 0x86 long), address, command, byte count N,
//           response code, device status, N - 2 data bytes, check byte.
// Preamble and trailing 0xFF bytes are added by wrapHartFrame, outside the check byte.
namespace NavuHart {

struct HartDeviceRecord;

// Size of the link's request buffer.
constexpr int HartRequestBufferSize = 512;
// Most request data a frame can carry (the byte count is one byte).
constexpr int HartMaxDataLength = 255;
// Top bit of a long address's first byte: the primary master sends or is answered.
constexpr uchar PrimaryMasterBit = 0x80;

// The command byte of a command id: 0..255 as they are; the ids of a device family's
// block (5001-5299 ... 10001-10299) minus the block's base; any other id its low 8 bits.
uchar foldCommandId(uint commandId);

// Turns the request data into the frame in place: delimiter, address (long: the record's
// uniqueAddress with the primary-master bit set; short: its shortAddressByte), folded
// command, byte count, the data, the
// check byte. longAddress non-zero selects the long frame. Returns false and leaves data
// unchanged when data is longer than 255 bytes or record is null.
bool buildHartFrame(QByteArray &data, const HartDeviceRecord *record, uint commandId, int longAddress);

// Writes preambleCount bytes 0xFF, the frame and trailingCount bytes 0xFF into buffer.
// Returns the request length, or -1 (buffer untouched) when a count is negative or the
// request would not fit into capacity bytes.
int wrapHartFrame(const QByteArray &frame, int preambleCount, int trailingCount, char *buffer, int capacity);

// Decodes an accepted answer's data into the record; the signature of parseHartResponse.
using HartResponseDecoder = int (*)(uint commandId, HartDeviceRecord &record, const uchar *data, int length);

// Checks an answer (leading 0xFF bytes removed) against the request that commandId and
// longAddress describe. Result 0: not an acceptable answer (nothing stored): wrong
// delimiter, address (long: as sent, primary-master bit included, the burst bit
// ignored), command or check byte, a byte count that reaches past the end,
// or a byte count below 2 (no room for the status bytes). Otherwise the response code
// and device status are stored in the record and the response text is emptied; a code
// that the response texts class as an error gives 1 without decoding; any other answer
// gives the decoder's result (0 = refused). Bytes after the check byte are ignored.
int checkHartAnswer(const QByteArray &answer, HartDeviceRecord *record, uint commandId, int longAddress,
                    HartResponseDecoder decoder);
// The same with the engine's response parsing (parseHartResponse).
int checkHartAnswer(const QByteArray &answer, HartDeviceRecord *record, uint commandId, int longAddress);

} // namespace NavuHart
