/*
 * Keeps the elements in one flat vector; both access operators go through indexOf(), which checks
 * the bounds.
 */
#include "metrology/Matrix.h"

#include <stdexcept>

Matrix::Matrix(unsigned columns, unsigned rows)
    : m_columns(columns), m_rows(rows), m_data(std::size_t(columns) * std::size_t(rows), 0.0L)
{
}

std::size_t Matrix::indexOf(unsigned row, unsigned column) const
{
    if (row >= m_rows || column >= m_columns)
        throw std::out_of_range("invalid matrix index");
    // With 3 columns, row 2, column 1 is element 7. The cast widens the product before it can
    // overflow.
    return std::size_t(row) * m_columns + column;
}

long double &Matrix::operator()(unsigned row, unsigned column)
{
    return m_data[indexOf(row, column)];
}

long double Matrix::operator()(unsigned row, unsigned column) const
{
    return m_data[indexOf(row, column)];
}
