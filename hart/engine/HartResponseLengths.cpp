#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartResponseParser.h"

// How many data bytes each answer the parser decodes must hold, from the commands'
// layouts.
namespace NavuHart {

// The data bytes an answer must hold before any of it is laid into the record: the
// command's whole layout, or its required part where the command lets a device end the
// answer early (commands 3, 9 and 48). Commands whose layout depends on a code in the
// answer or in the record take that code's layout. 0 for commands nothing is read from.
int answerMinimumLength(uint id, const HartDeviceRecord &r, const uchar *data, int length)
{
    // The codes that select a layout, read only where the answer holds them.
    const int n = data ? length : 0;
    auto has = [n](int at) { return at < n; };
    auto byte = [data](int at) { return int(data[at]); };
    switch (id) {
    case 0:
        // Bytes 12-16 came with HART 6, bytes 17-21 with HART 7.
        if (!has(4))
            return 12;
        return byte(4) >= 7 ? 22 : byte(4) == 6 ? 17 : 12;
    case 1:
        return 5;
    case 3:
        return 9; // the loop current and the PV at least
    case 6:
    case 188:
        return 1;
    case 7:
    case 134:
        return 2;
    case 9:
        return 9; // the status byte and one slot at least
    case 12:
        return 24;
    case 13:
        return 21;
    case 14:
    case 146:
        return 16;
    case 15:
        return 17;
    case 20:
        return 32;
    case 31:
        if (!has(1))
            return 2;
        switch (byte(0) * 256 + byte(1)) {
        case 1025:
            return 5;
        case 1026:
            return 10;
        case 1027:
            return 19;
        default:
            return 2;
        }
    case 48:
        return 6; // the device-specific status bytes; the rest may be left out
    case 50:
    case 145:
    case 147:
        return 4;
    case 60:
    case 70:
    case 80:
    case 128:
        return 10;
    case 81:
        return 23;
    case 95:
        return 6;
    case 122:
        return 8;
    case 125:
        if (!has(0))
            return 1;
        return byte(0) == 5 ? 25 : byte(0) == 4 ? 2 : 1;
    case 130:
        return 12;
    case 132:
        return 3;
    case 138:
    case 160:
        return 52;
    // EJX
    case 5130:
        return 14;
    case 5135:
        return 19;
    case 5146:
        return 1;
    case 5168:
        return 9;
    case 5169:
        return 17;
    case 5173:
        return 13;
    case 5177:
        return 24;
    case 5178:
        return 4;
    case 5183:
        return 3;
    // Pretop 5335, WIKA T32, PR 5337
    case 5440:
    case 5740:
        return 16;
    case 5442:
    case 6042:
        return 5;
    case 5448:
    case 6048:
        return 24;
    case 5730:
        return 19;
    case 5734:
        return 10;
    case 5772:
        return 18;
    // In-house command set
    case 7328:
        return 18;
    case 7329:
        return 24;
    case 7346:
        return 25;
    case 7348:
        return 16;
    case 7351:
        return 2;
    case 7352:
        return 66;
    case 7354:
        return 71;
    // Flow meters, VEYA TM-2Ex
    case 7750:
        return 4;
    case 7832:
        return 46;
    case 8036:
        return 22;
    // DAV-30M, DAV-20H, DAV-10SH
    case 8264:
        return 16;
    case 8268:
        return 20;
    case 8270:
        return 8;
    case 8272:
    case 8432:
    case 8434:
        return 2;
    case 8447:
        return 4;
    case 8474:
        return 5;
    case 8476:
        return 29;
    case 8478:
    case 8687:
    case 8690:
        return 1;
    case 8480:
        return 74;
    case 8628:
        return 18;
    // Rosemount 644
    case 8836:
    case 8840:
    case 8886:
        return 5;
    case 8838:
    case 8850:
    case 8876:
        return 1;
    case 8842:
        return 19;
    case 8846:
        return 2;
    case 8874:
        return 17;
    case 8889:
        return 16;
    // TMT82: the parameter number, then its value (a text of any length up to 24)
    case 9070:
        switch (r.tmt82ParamIndex) {
        case 27:
            return 2;
        case 6159:
            return 3;
        case 6154:
        case 6158:
        case 6160:
            return 6;
        default:
            return 0;
        }
    case 9074:
        return 17;
    case 9089:
        return 3;
    // EJA
    case 9250:
        return 7;
    case 9260:
        return 18;
    case 9263:
        return 9;
    case 9269:
        return 24;
    // Deltabar S: 170 and 172 with the parameter number in front, 174 the value alone
    case 9470:
    case 9472:
        switch (r.deltabarParamIndex) {
        case 67:
            return 3;
        case 76:
        case 77:
            return 6;
        case 160:
            return 10;
        default:
            return 0;
        }
    case 9474:
        switch (r.deltabarParamIndex) {
        case 41:
        case 164:
            return 16;
        case 47:
        case 150:
            return 1;
        case 76:
        case 77:
            return 4;
        default:
            return 0;
        }
    // SITRANS P DS, Rosemount 3051C LP
    case 9654:
        return 16;
    case 9662:
        return 6;
    case 9668:
        return 10;
    case 9674:
        return 1;
    case 9732:
        return 8;
    case 9928:
        return 12;
    // Samson 373X-3: four parameters a read
    case 10128:
        return 20;
    case 10130:
        return 8;
    case 10134:
        return 14;
    case 10136:
        return 29;
    case 10171:
        return 1;
    default:
        return 0;
    }
}

} // namespace NavuHart
