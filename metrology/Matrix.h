#pragma once

#include <cstdint>
#include <vector>

// Dense matrix of extended-precision numbers, stored row by row.
// Column vectors are made as Matrix(1, n).
class Matrix {
public:
    // The column count comes first; every element starts at 0.
    Matrix(unsigned columns, unsigned rows);

    unsigned columns() const { return m_columns; }
    unsigned rows() const { return m_rows; }

    // Element (row, column); an index outside the matrix throws
    // std::out_of_range("invalid matrix index") and changes nothing.
    long double &operator()(unsigned row, unsigned column);
    long double operator()(unsigned row, unsigned column) const;

    const std::vector<long double> &data() const { return m_data; }

private:
    std::size_t indexOf(unsigned row, unsigned column) const;

    std::uint32_t m_columns;
    std::uint32_t m_rows;
    std::vector<long double> m_data;
};
