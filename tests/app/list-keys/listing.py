"""What every key list must be, whichever keys it lists: helpers of check-list-keys and of the VM's
check-key-list (tests/vm/key-list/check-listing)."""
import csv
import io
import json
import re

FIELDS = ["node", "vendorId", "productId", "product", "firmwareVersion", "serialNumber", "status",
          "statusText", "pinRetries", "reason", "remedy", "minPinLength", "forcePinChange",
          "remainingDiscoverableCredentials", "alwaysUv", "enterpriseAttestation", "authnrCfg", "setMinPINLength",
          "bioEnroll"]

# The first characters that make a spreadsheet run a cell as a formula (OWASP): such a field starts
# with "'" in the CSV.
FORMULA_STARTS = ("=", "+", "-", "@", "\t", "\r")


def csv_field(shown: str, raw: str) -> str:
    """A CSV field as it must read: the escaped text, with "'" before what a spreadsheet would run."""
    return "'" + shown if raw.startswith(FORMULA_STARTS) or shown.startswith(FORMULA_STARTS) else shown


def documented_schema(man_page):
    """The schema between the page's json-schema-begin and -end comments, groff escapes undone."""
    with open(man_page, encoding="utf-8") as page:
        text = page.read()
    block = re.search(r'\.\\" json-schema-begin\n\.EX\n(.*?)\.EE\n\.\\" json-schema-end', text, re.S)
    if block is None:
        raise SystemExit(f"no JSON schema in {man_page}")
    return json.loads(block.group(1).replace("\\-", "-").replace("\\e", "\\"))


def escaped(data: bytes) -> str:
    """The dialogue's visible escapes: control characters, C1 controls and bytes that are not UTF-8
    as \\xHH, a C1 control as both its bytes."""
    out = []
    for ch in data.decode("utf-8", "surrogateescape"):
        code = ord(ch)
        if code < 0x20 or code == 0x7F:
            out.append(f"\\x{code:02X}")
        elif 0x80 <= code <= 0x9F:
            out.append(f"\\xC2\\x{code:02X}")
        elif 0x202A <= code <= 0x202E or 0x2066 <= code <= 0x2069:
            out.append("".join(f"\\x{b:02X}" for b in ch.encode("utf-8")))
        elif 0xDC80 <= code <= 0xDCFF:
            out.append(f"\\x{code - 0xDC00:02X}")
        else:
            out.append(ch)
    return "".join(out)


def json_shown(data: bytes) -> str:
    """A name as the JSON string holds it: the exact text, each byte that is not UTF-8 as \\xHH."""
    return "".join(f"\\x{ord(c) - 0xDC00:02X}" if 0xDC80 <= ord(c) <= 0xDCFF else c
                   for c in data.decode("utf-8", "surrogateescape"))


def product_bytes(key) -> bytes:
    """The exact bytes of a JSON entry's product name."""
    if "productHex" in key:
        return bytes.fromhex(key["productHex"])
    return key["product"].encode("utf-8")


def format_problems(text: bytes, document: bytes, table: bytes, schema) -> list:
    """What is wrong with one listing's three forms, taken from the same keys: the JSON against the
    schema, the CSV parsed back against the JSON, the text's lines. Returns the parsed keys too."""
    import jsonschema

    problems = []
    if re.fullmatch(rb"[\x20-\x7e\n]*", document) is None:
        problems.append("the JSON holds a byte outside printable ASCII")
    try:
        doc = json.loads(document.decode("utf-8", "strict"))
        jsonschema.validate(doc, schema)
    except (ValueError, jsonschema.ValidationError) as e:
        return [f"the JSON: {str(e).splitlines()[0]}"], []
    keys = doc["keys"]
    for key in keys:
        if "productHex" in key and key["product"] != json_shown(product_bytes(key)):
            problems.append(f"product {key['product']!r} is not productHex with \\xHH escapes")
    try:
        rows = list(csv.reader(io.StringIO(table.decode("utf-8", "strict"), newline="")))
    except UnicodeDecodeError:
        return problems + ["the CSV is not UTF-8"], keys
    if not table.endswith(b"\r\n") or b"\n" in table.replace(b"\r\n", b""):
        problems.append("the CSV has a line end other than CR LF after each row")
    if not rows or rows[0] != FIELDS:
        problems.append(f"the CSV header is {rows[:1]!r}")
    elif len(rows) != len(keys) + 1:
        problems.append(f"the CSV has {len(rows) - 1} rows for {len(keys)} keys")
    else:
        for row, key in zip(rows[1:], keys):
            want = []
            for field in FIELDS:
                value = key[field]
                if field == "product":
                    raw = product_bytes(key).decode("utf-8", "surrogateescape")
                    want.append(csv_field(escaped(product_bytes(key)), raw))
                elif value is None:
                    want.append("")
                elif isinstance(value, bool):
                    want.append("true" if value else "false")
                elif isinstance(value, str):
                    want.append(csv_field(escaped(value.encode("utf-8")), value))
                else:
                    want.append(str(value))
            if row != want:
                problems.append(f"CSV row {row!r} is not {want!r}")
    lines = text.split(b"\n")
    if lines[-1] != b"" or (keys and len(lines) != len(keys) + 2) or (not keys and lines[0] != b"KelvoroMFA list is empty."):
        problems.append(f"the text has {len(lines) - 1} lines for {len(keys)} keys")
    if re.search(rb"[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]|\xe2\x80[\xaa-\xae]|\xe2\x81[\xa6-\xa9]", text):
        problems.append("the text holds a control byte or a bidirectional control")
    try:
        text.decode("utf-8", "strict")
    except UnicodeDecodeError:
        problems.append("the text is not UTF-8")
    for key in keys:
        if escaped(product_bytes(key)).encode("utf-8") not in text:
            problems.append(f"the text lacks the escaped name of {key['node']}")
    return problems, keys
