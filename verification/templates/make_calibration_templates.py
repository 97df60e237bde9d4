#!/usr/bin/python3
"""Builds the calibration protocol templates of the calibrator, "calib_a.xlsx" and "calib_b.xlsx"
(accuracy index A and B).

Usage: make_calibration_templates.py <output folder>

One A4 sheet: the header (serial number, accuracy index, date, conditions), then one table per
range with a row for each of its points (at least five); the protocol writer fills the points in
order and leaves "-" in the rows past the last point of a range. Point and measurement are in the
range's value unit, error and tolerance in its error unit, as the calibration protocol page shows
them. Every row has a fixed height and page breaks fall between the tables, so that no table is
split over two pages.
"""
import os
import sys

from openpyxl import Workbook
from openpyxl.styles import Alignment, Border, Font, Side
from openpyxl.worksheet.pagebreak import Break, RowBreak
from openpyxl.worksheet.page import PageMargins

from make_verification_template import save_stored

THIN = Side(style="thin")
BOX = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)
TITLE = Font(name="DejaVu Sans", size=12, bold=True)
BOLD = Font(name="DejaVu Sans", size=9, bold=True)
PLAIN = Font(name="DejaVu Sans", size=9)
WRAP = Alignment(wrap_text=True, vertical="center")
CENTER = Alignment(horizontal="center", vertical="center", wrap_text=True)

# Range code, caption, value unit, error unit, points of the range on the calibrator.
RANGES = [
    ("EU1000MV", "Воспроизведение напряжения постоянного тока, от минус 100 до 1000 мВ", "мВ", "мкВ", 8),
    ("EU12V", "Воспроизведение напряжения постоянного тока, до 12 В", "В", "мВ", 3),
    ("ER500", "Воспроизведение электрического сопротивления, до 500 Ом", "Ом", "Ом", 4),
    ("ER4000", "Воспроизведение электрического сопротивления, до 4000 Ом", "Ом", "Ом", 4),
    ("EI25MA", "Воспроизведение силы постоянного тока, до 25 мА", "мА", "мкА", 3),
    ("EFRQ", "Воспроизведение частоты", "Гц", "Гц", 5),
    ("MU78MV", "Измерение напряжения постоянного тока, от минус 78 до 78 мВ", "мВ", "мкВ", 5),
    ("MU300MV", "Измерение напряжения постоянного тока, от минус 300 до 300 мВ", "мВ", "мкВ", 5),
    ("MU12V", "Измерение напряжения постоянного тока, до 12 В", "В", "мВ", 3),
    ("MU60V", "Измерение напряжения постоянного тока, до 60 В", "В", "мВ", 3),
    ("MR500", "Измерение электрического сопротивления, до 500 Ом", "Ом", "Ом", 3),
    ("MR4000", "Измерение электрического сопротивления, до 4000 Ом", "Ом", "Ом", 4),
    ("MI25MA", "Измерение силы постоянного тока, от минус 25 до 25 мА", "мА", "мкА", 5),
    ("MI100MA", "Измерение силы постоянного тока, от минус 100 до 100 мА", "мА", "мкА", 5),
    ("MFRQ", "Измерение частоты", "Гц", "Гц", 6),
    ("MCOMP", "Измерение в комплекте с блоком СДК-90", "°C", "°C", 1),
]
MIN_ROWS = 5
COLUMNS = [("&CB_P_", "Точка"), ("&CB_M_", "Измерение"), ("&CB_D_", "Погрешность"), ("&CB_A_", "Допуск (±)")]
WIDTHS = [5, 15, 15, 15, 15]

# Row heights in points; a page of A4 (841.9 pt) less the top and bottom margins (0.6" each)
# holds PAGE points of rows.
ROW = 15
CAPTION = 18
HEAD = 15
PAGE = 841.9 - 2 * 0.6 * 72 - 4


def line(ws, row, text, font=PLAIN, align=WRAP, height=ROW):
    ws.merge_cells(f"A{row}:E{row}")
    ws[f"A{row}"].value = text
    ws[f"A{row}"].font = font
    ws[f"A{row}"].alignment = align
    ws.row_dimensions[row].height = height


def boxed(ws, row, values, font):
    for c, value in enumerate(values):
        cell = ws.cell(row=row, column=c + 1, value=value)
        cell.font = font
        cell.alignment = CENTER
        cell.border = BOX
    ws.row_dimensions[row].height = ROW if font is PLAIN else HEAD


def build(path):
    wb = Workbook()
    ws = wb.active
    ws.title = "Протокол"
    ws.page_setup.paperSize = ws.PAPERSIZE_A4
    ws.page_setup.orientation = "portrait"
    # At full scale the five columns fit the width of the page.
    ws.page_setup.scale = 100
    ws.page_margins = PageMargins(left=0.6, right=0.4, top=0.6, bottom=0.6, header=0.3, footer=0.3)
    ws.oddFooter.center.text = "Страница &P из &N"
    ws.print_options.horizontalCentered = True
    for i, width in enumerate(WIDTHS):
        ws.column_dimensions[chr(ord("A") + i)].width = width

    line(ws, 1, "ПРОТОКОЛ КАЛИБРОВКИ", TITLE, CENTER, 20)
    line(ws, 2, "калибратора многофункционального НАВУ-7700 &CALIB_CD_INDEX", BOLD, CENTER)
    ws.row_dimensions[3].height = ROW
    line(ws, 4, "Заводской номер: &CALIB_CD_SERIAL")
    line(ws, 5, "Дата калибровки: &CALIB_CD_DATE")
    line(ws, 6, "Условия: температура &CALIB_CD_TEMP, влажность &CALIB_CD_HUM, давление &CALIB_CD_PRES")
    ws.row_dimensions[7].height = ROW
    used = 20 + 6 * ROW

    row = 8
    breaks = RowBreak()
    for code, caption, unit, error_unit, points in RANGES:
        count = max(points, MIN_ROWS)
        height = CAPTION + HEAD + count * ROW + ROW
        if used + height > PAGE:
            # The table starts a new page: the break lies above its caption row.
            breaks.append(Break(id=row - 1))
            used = 0
        used += height
        line(ws, row, caption, BOLD, WRAP, CAPTION)
        row += 1
        units = [unit, unit, error_unit, error_unit]
        boxed(ws, row, ["№"] + [f"{name}, {u}" for (_, name), u in zip(COLUMNS, units)], BOLD)
        row += 1
        for k in range(count):
            boxed(ws, row, [k + 1] + [f"{prefix}{code}_I" for prefix, _ in COLUMNS], PLAIN)
            row += 1
        ws.row_dimensions[row].height = ROW
        row += 1
    if used + 3 * ROW > PAGE:
        breaks.append(Break(id=row - 1))
    line(ws, row + 1, "Калибровку выполнил: &CALIB_CD_NAME")
    line(ws, row + 2, "Подпись: ____________________")
    ws.row_breaks = breaks
    save_stored(wb, path)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    build(os.path.join(sys.argv[1], "calib_a.xlsx"))
    build(os.path.join(sys.argv[1], "calib_b.xlsx"))


if __name__ == "__main__":
    main()
