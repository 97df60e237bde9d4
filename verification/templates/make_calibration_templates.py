#!/usr/bin/python3
"""Builds the calibration protocol templates of the calibrator, "calib_a.xlsx" and "calib_b.xlsx"
(accuracy index A and B).

Usage: make_calibration_templates.py <output folder>

One sheet: the header (serial number, accuracy index, date, conditions), then one table per range
with a fixed number of point rows; the protocol writer fills the points in order and leaves "-" in
the rows past the last point of a range.
"""
import os
import sys

from openpyxl import Workbook
from openpyxl.styles import Alignment, Border, Font, Side
from openpyxl.worksheet.page import PageMargins

THIN = Side(style="thin")
BOX = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)
TITLE = Font(name="DejaVu Sans", size=12, bold=True)
BOLD = Font(name="DejaVu Sans", size=9, bold=True)
PLAIN = Font(name="DejaVu Sans", size=9)
WRAP = Alignment(wrap_text=True, vertical="center")
CENTER = Alignment(horizontal="center", vertical="center", wrap_text=True)

# Range code, caption, unit, point rows.
RANGES = [
    ("EU1000MV", "Воспроизведение напряжения постоянного тока, до 1000 мВ", "мВ", 5),
    ("EU12V", "Воспроизведение напряжения постоянного тока, до 12 В", "В", 5),
    ("ER500", "Воспроизведение электрического сопротивления, до 500 Ом", "Ом", 5),
    ("ER4000", "Воспроизведение электрического сопротивления, до 4000 Ом", "Ом", 5),
    ("EI25MA", "Воспроизведение силы постоянного тока, до 25 мА", "мА", 5),
    ("EFRQ", "Воспроизведение частоты", "Гц", 5),
    ("MU78MV", "Измерение напряжения постоянного тока, до 78 мВ", "мВ", 5),
    ("MU300MV", "Измерение напряжения постоянного тока, до 300 мВ", "мВ", 5),
    ("MU12V", "Измерение напряжения постоянного тока, до 12 В", "В", 5),
    ("MU60V", "Измерение напряжения постоянного тока, до 60 В", "В", 5),
    ("MR500", "Измерение электрического сопротивления, до 500 Ом", "Ом", 5),
    ("MR4000", "Измерение электрического сопротивления, до 4000 Ом", "Ом", 5),
    ("MI25MA", "Измерение силы постоянного тока, до 25 мА", "мА", 5),
    ("MI100MA", "Измерение силы постоянного тока, до 100 мА", "мА", 5),
    ("MFRQ", "Измерение частоты", "Гц", 5),
    ("MCOMP", "Компенсация температуры холодного спая", "°C", 3),
]
COLUMNS = [("&CB_P_", "Точка"), ("&CB_M_", "Измерено"), ("&CB_D_", "Погрешность"), ("&CB_A_", "Допуск")]
WIDTHS = [6, 18, 18, 18, 18]


def line(ws, row, text, font=PLAIN, align=WRAP, height=None):
    ws.merge_cells(f"A{row}:E{row}")
    ws[f"A{row}"].value = text
    ws[f"A{row}"].font = font
    ws[f"A{row}"].alignment = align
    if height:
        ws.row_dimensions[row].height = height


def build(path):
    wb = Workbook()
    ws = wb.active
    ws.title = "Протокол"
    ws.page_setup.paperSize = ws.PAPERSIZE_A4
    ws.page_setup.orientation = "portrait"
    ws.page_setup.fitToWidth = 1
    ws.page_setup.fitToHeight = 0
    ws.sheet_properties.pageSetUpPr.fitToPage = True
    ws.page_margins = PageMargins(left=0.6, right=0.4, top=0.6, bottom=0.6, header=0.3, footer=0.3)
    ws.oddFooter.center.text = "Страница &P из &N"
    ws.print_options.horizontalCentered = True
    for i, width in enumerate(WIDTHS):
        ws.column_dimensions[chr(ord("A") + i)].width = width
    line(ws, 1, "ПРОТОКОЛ КАЛИБРОВКИ", TITLE, CENTER, 20)
    line(ws, 2, "калибратора многофункционального НАВУ-7700 &CALIB_CD_INDEX", BOLD, CENTER)
    line(ws, 4, "Заводской номер: &CALIB_CD_SERIAL")
    line(ws, 5, "Дата калибровки: &CALIB_CD_DATE")
    line(ws, 6, "Условия: температура &CALIB_CD_TEMP, влажность &CALIB_CD_HUM, давление &CALIB_CD_PRES")
    row = 8
    for code, caption, unit, count in RANGES:
        line(ws, row, caption, BOLD)
        row += 1
        heads = ["№"] + [f"{name}, {unit}" for _, name in COLUMNS]
        for c, text in enumerate(heads):
            cell = ws.cell(row=row, column=c + 1, value=text)
            cell.font = BOLD
            cell.alignment = CENTER
            cell.border = BOX
        row += 1
        for k in range(count):
            values = [k + 1] + [f"{prefix}{code}_I" for prefix, _ in COLUMNS]
            for c, value in enumerate(values):
                cell = ws.cell(row=row, column=c + 1, value=value)
                cell.font = PLAIN
                cell.alignment = CENTER
                cell.border = BOX
            row += 1
        row += 1
    line(ws, row + 1, "Калибровку выполнил: &CALIB_CD_NAME")
    wb.save(path)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    build(os.path.join(sys.argv[1], "calib_a.xlsx"))
    build(os.path.join(sys.argv[1], "calib_b.xlsx"))


if __name__ == "__main__":
    main()
