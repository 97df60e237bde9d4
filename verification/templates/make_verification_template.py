#!/usr/bin/python3
"""Builds the verification protocol template "Протокол поверки.xlsx", or with --calibration the
calibration protocol template "Протокол калибровки.xlsx".

Usage: make_verification_template.py <output.xlsx> [--calibration]

Verification: three sheets, the protocol, the certificate (kept when every point passes) and the
notice of unfitness (kept otherwise). Calibration: the protocol and the calibration certificate.
Cells hold the markers the protocol writer fills; the point table row is repeated once per point.
"""
import io
import re
import sys
import zipfile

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

COLUMN_WIDTHS = [6, 15, 15, 15, 13, 16, 13, 3]


def setup_page(ws):
    ws.page_setup.paperSize = ws.PAPERSIZE_A4
    ws.page_setup.orientation = "portrait"
    ws.page_setup.fitToWidth = 1
    ws.page_setup.fitToHeight = 0
    ws.sheet_properties.pageSetUpPr.fitToPage = True
    ws.page_margins = PageMargins(left=0.6, right=0.4, top=0.6, bottom=0.6, header=0.3, footer=0.3)
    ws.oddFooter.center.text = "Страница &P из &N"
    ws.print_options.horizontalCentered = True
    for i, width in enumerate(COLUMN_WIDTHS):
        ws.column_dimensions[chr(ord("A") + i)].width = width


def line(ws, row, text, font=PLAIN, height=None, align=WRAP, last="G"):
    ws.merge_cells(f"A{row}:{last}{row}")
    cell = ws[f"A{row}"]
    cell.value = text
    cell.font = font
    cell.alignment = align
    if height:
        ws.row_dimensions[row].height = height


def field(ws, row, caption, value):
    ws.merge_cells(f"A{row}:C{row}")
    ws.merge_cells(f"D{row}:G{row}")
    ws[f"A{row}"].value = caption
    ws[f"A{row}"].font = BOLD
    ws[f"A{row}"].alignment = WRAP
    ws[f"D{row}"].value = value
    ws[f"D{row}"].font = PLAIN
    ws[f"D{row}"].alignment = WRAP


def protocol_sheet(wb, calibration=False):
    ws = wb.active
    ws.title = "&DEV_SH"
    setup_page(ws)
    work = "калибровки" if calibration else "поверки"
    line(ws, 1, "&CD_ORG", BOLD, align=CENTER)
    line(ws, 2, "&CD_ADDRESS; аттестат аккредитации &CD_CRT_NUM", PLAIN, align=CENTER)
    title = "Протокол калибровки № &CD_NUM от &CD_DATE" if calibration else \
        "Протокол &VR_D_TYPE_OF поверки № &CD_NUM от &CD_DATE"
    line(ws, 4, title, TITLE, 20, CENTER)
    rows = [
        ("Средство измерений", "&D_TYPE &D_NAME"),
        ("Заводской номер", "&D_SERIAL"),
        ("Инвентарный номер", "&D_INV"),
        ("Владелец", "&D_OWNER"),
        ("Диапазон измерений", "&D_FINTERVAL"),
        ("Выходной сигнал", "&D_SIGNAL"),
        ("Пределы допускаемой погрешности", "&D_ACC_CONF"),
        ("Методика " + work, "&CD_DOC"),
        ("Эталоны", "&CD_ET_AUX_LST"),
        ("Условия " + work, "&CD_TEMP_FULL, &CD_HUM_FULL, &CD_PRES_FULL"),
    ]
    for i, (caption, value) in enumerate(rows):
        field(ws, 6 + i, caption, value)
    line(ws, 17, "Внешний осмотр: &D_CHECK_EL. Опробование: &D_CHECK_R.")
    head = 19
    captions = ["№", "Эталон, &ET_UNITS", "Показания, &D_UNITS", "Погрешность, &D_UNITS",
                "Допуск, &D_UNITS", "Неопределённость, &D_UNITS", "СКО, &D_UNITS"]
    for i, caption in enumerate(captions):
        cell = ws.cell(row=head, column=i + 1, value=caption)
        cell.font = BOLD
        cell.alignment = CENTER
        cell.border = BOX
    ws.row_dimensions[head].height = 26
    point = head + 1
    values = [f"=ROW()-{head}", "&ET_REFF_I", "&D_VAL_I", "&D_ACC_I", "&D_ALL_ACC_I", "&D_UNC_I",
              "&D_SD_UNC_I"]
    for i, value in enumerate(values):
        cell = ws.cell(row=point, column=i + 1, value=value)
        cell.font = PLAIN
        cell.alignment = CENTER
        cell.border = BOX
    ws.cell(row=point, column=8, value="&LST_F")
    if calibration:
        line(ws, point + 2, "Результаты калибровки &VR_D_RESULT_SHORT.", BOLD)
        line(ws, point + 3, "Выписан сертификат о калибровке № &CD_NUM от &CD_DATE")
    else:
        line(ws, point + 2, "Результаты поверки &VR_D_RESULT_SHORT: &VR_D_RESULT.", BOLD)
        line(ws, point + 3, "&VR_D_RES_DOC")
    line(ws, point + 4, "Примечания: &D_NOTES")
    signatures(ws, point + 6)
    return ws


def signatures(ws, row):
    ws.merge_cells(f"A{row}:C{row}")
    ws[f"A{row}"].value = "&CD_VERIF_POS"
    ws[f"A{row}"].font = PLAIN
    ws[f"E{row}"].border = Border(bottom=THIN)
    ws.merge_cells(f"F{row}:G{row}")
    ws[f"F{row}"].value = "&CD_VERIF"
    ws[f"F{row}"].font = PLAIN
    ws.merge_cells(f"A{row + 2}:C{row + 2}")
    ws[f"A{row + 2}"].value = "&CD_CHEF_POS"
    ws[f"A{row + 2}"].font = PLAIN
    ws[f"E{row + 2}"].border = Border(bottom=THIN)
    ws.merge_cells(f"F{row + 2}:G{row + 2}")
    ws[f"F{row + 2}"].value = "&CD_CHEF"
    ws[f"F{row + 2}"].font = PLAIN


def document_sheet(wb, title, heading, verdict, work="поверки"):
    ws = wb.create_sheet(title)
    setup_page(ws)
    line(ws, 1, "&CD_ORG", BOLD, align=CENTER)
    line(ws, 2, "аттестат аккредитации &CD_CRT_NUM", PLAIN, align=CENTER)
    line(ws, 4, heading, TITLE, 20, CENTER)
    field(ws, 6, "Средство измерений", "&D_TYPE &D_NAME")
    field(ws, 7, "Заводской номер", "&D_SERIAL")
    field(ws, 8, "Владелец", "&D_OWNER")
    field(ws, 9, "Поверено по" if work == "поверки" else "Методика калибровки", "&VR_D_DOC")
    field(ws, 10, "Эталоны", "&CD_ET_AUX_LST")
    field(ws, 11, "Условия " + work, "&CD_TEMP_FULL, &CD_HUM_FULL, &CD_PRES_FULL")
    line(ws, 13, verdict, PLAIN, 48)
    signatures(ws, 15)
    line(ws, 18, "Дата " + work + ": &CD_DATE")
    return ws


# A character reference to a letter beyond ASCII, as openpyxl writes every Cyrillic letter.
NON_ASCII_REFERENCE = re.compile(rb"&#(?:([0-9]+)|x([0-9A-Fa-f]+));")


def utf8_letters(xml):
    """The XML text with its references to characters beyond ASCII written as the characters
    themselves in UTF-8 (the encoding of every part openpyxl writes); references to ASCII
    characters stay as they are."""
    def letter(match):
        code = int(match.group(1)) if match.group(1) else int(match.group(2), 16)
        if code < 0x80 or 0xD800 <= code < 0xE000 or code > 0x10FFFF:
            return match.group(0)
        return chr(code).encode("utf-8")
    return NON_ASCII_REFERENCE.sub(letter, xml)


def save_stored(wb, path):
    """Saves the workbook with its parts stored, not deflated: the protocol writer reads the
    template for every protocol and copies the parts it leaves alone into each protocol as they are.
    Letters beyond ASCII are written in UTF-8 rather than as character references: the texts are
    shorter and read without decoding the references."""
    packed = io.BytesIO()
    wb.save(packed)
    with zipfile.ZipFile(packed) as source, zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as out:
        for info in source.infolist():
            data = source.read(info.filename)
            if info.filename.endswith((".xml", ".rels")):
                data = utf8_letters(data)
            out.writestr(info, data, compress_type=zipfile.ZIP_STORED)


def main():
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and sys.argv[2] != "--calibration"):
        sys.exit(__doc__)
    wb = Workbook()
    if len(sys.argv) == 3:
        protocol_sheet(wb, calibration=True)
        document_sheet(wb, "&DEV_CCR", "СЕРТИФИКАТ О КАЛИБРОВКЕ № &CD_NUM",
                       "Результаты калибровки средства измерений &VR_D_RESULT_SHORT; значения приведены "
                       "в протоколе калибровки № &CD_NUM от &CD_DATE.", "калибровки")
        save_stored(wb, sys.argv[1])
        return
    protocol_sheet(wb)
    document_sheet(wb, "&DEV_VCR", "СВИДЕТЕЛЬСТВО О ПОВЕРКЕ № &CD_NUM",
                   "Средство измерений &VR_D_RESULT_VCR.")
    document_sheet(wb, "&DEV_VER", "ИЗВЕЩЕНИЕ О НЕПРИГОДНОСТИ К ПРИМЕНЕНИЮ № &CD_NUM",
                   "Средство измерений &VR_D_RESULT_VCR и признано &VR_D_SUITABLE.")
    save_stored(wb, sys.argv[1])


if __name__ == "__main__":
    main()
