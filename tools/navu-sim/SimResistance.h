#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The calibrator's resistance emulation in calibration mode 1 (R 500, R 2000,
// R 4000 Ом), as a meter driving its measuring current through it sees it.
// The output has an error of its own (linear over the range) and reads
// differently in the two current directions; the calibrator corrects it with
// its calibration values: the current offset code H340 at the lower (button
// 3) and upper (button 4) point, the codes H342/H344 and the values
// H346/H350 for a reproduced value H358. The resistance presented for the
// present direction is written to a file whenever it changes.
class SimResistance {
public:
    // Holding register reader and writer.
    using Registers = std::function<quint16(int address)>;
    using Store = std::function<void(int address, quint16 value)>;

    // After a write to registers first..last. Each range keeps its own
    // calibration set H342..353: a write of it is kept for the range selected,
    // a new range selected brings its set into the registers.
    void written(const Registers &regs, const Store &store, int first, int last);
    // "resistance ..." control words (w[0] is "resistance"); an empty string on success.
    QString control(const QStringList &w, const Registers &regs, const Store &store);

    // The resistance presented now, NaN outside the resistance mode.
    double value(const Registers &regs) const;

private:
    enum class Source { None, Lower, Upper, Value };
    struct Range {
        double errorLo = 0, errorHi = 0;           // output error at the lower and upper point
        double differenceLo = 0, differenceHi = 0; // direct minus reverse with no offset code
    };
    void publish(const Registers &regs);

    Range m_ranges[3];
    quint16 m_sets[3][12] = {}; // H342..353 per range
    Source m_source = Source::None;
    bool m_reverse = false;
    QString m_file;
    QString m_published;
};
