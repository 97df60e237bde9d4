/*
 * Checks a matrix of long double values held in one row-major array. The constructor takes columns
 * before rows, while element access takes the row before the column, so Matrix(2, 1) has the
 * elements (0, 0) and (0, 1). Elements start at zero, and an index outside the matrix throws.
 */
#include "metrology/Matrix.h"

#include <QtTest>

#include <stdexcept>
#include <string>

class TestMatrix : public QObject {
    Q_OBJECT

private:
    // True only for out_of_range with exactly this text; an exception of another type passes
    // through.
    static bool throwsIndexError(const std::function<void()> &access)
    {
        try {
            access();
        } catch (const std::out_of_range &e) {
            return std::string(e.what()) == "invalid matrix index";
        }
        return false;
    }

private slots:
    void columnVector()
    {
        Matrix m(1, 5);
        QCOMPARE(m.columns(), 1u);
        QCOMPARE(m.rows(), 5u);
        QCOMPARE(int(m.data().size()), 5);
        for (unsigned r = 0; r < 5; ++r)
            QCOMPARE(double(m(r, 0)), 0.0);
        QVERIFY(throwsIndexError([&] { m(5, 0) = 1; }));
        QVERIFY(throwsIndexError([&] { (void)m(0, 1); }));
        for (long double v : m.data())
            QCOMPARE(double(v), 0.0);
    }

    void rowMajorStorage()
    {
        Matrix m(3, 3);
        // Row 1, column 2 of three columns lies at 1 * 3 + 2 = 5.
        m(1, 2) = 7.25L;
        QCOMPARE(double(m.data()[5]), 7.25);
        const Matrix &c = m;
        QCOMPARE(double(c(1, 2)), 7.25);
        QVERIFY(throwsIndexError([&] { (void)c(3, 0); }));
    }

    void extendedPrecisionKept()
    {
        // 1 + 2^-60 is lost in a double but kept in 80-bit long double.
        Matrix m(2, 1);
        m(0, 1) = 1.0L + 0x1p-60L;
        QVERIFY(m(0, 1) != 1.0L);
    }

    void zeroColumnsThrowEverywhere()
    {
        Matrix m(0, 4);
        QVERIFY(m.data().empty());
        QVERIFY(throwsIndexError([&] { (void)m(0, 0); }));
        QVERIFY(throwsIndexError([&] { (void)m(3, 0); }));
    }
};

QTEST_APPLESS_MAIN(TestMatrix)
#include "tst_matrix.moc"
