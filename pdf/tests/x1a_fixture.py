#!/usr/bin/python3
"""Writes a PDF as the transparency flattener hands it to PDF/X-1a production: one classic
cross-reference section, a trailer without /Prev, every object "N 0 obj" ... "endobj" in offset
order, and document information holding /GTS_PDFXVersion(PDF/X-1:2003).

Usage: x1a_fixture.py FIXTURE.json OUT.pdf. The fixture (every key optional):
  header    the first line (default "%PDF-1.3")
  info      entries of the document information after the version (default "/Trapped/False")
  xmp       false to leave out the metadata stream
  intent    null for no output intents, else {identifier, condition, registry, profile: ICC major
            version or null for no /DestOutputProfile, components, shared: a second intent with
            the same profile}
  pages     [{content, resources, entries}] (entries default to a trim box)
  objects   {"N": body} further objects; {"N": [dict entries, stream data]} for streams, the data
            read from a file when it is "@" and the file's path
  gaps      numbers left unused above the highest
Fixed numbers: 1 catalog, 2 page tree, 3 information, 4 metadata, 5 and 7 intents, 6 profile,
then each page and its content from 8 on. Further objects should start at 30.
"""
import json
import sys

fixture = json.load(open(sys.argv[1]))
objects = {}


def stream(entries, data):
    if isinstance(data, str) and data.startswith("@"):
        data = open(data[1:], "rb").read()
    if isinstance(data, str):
        data = data.encode("latin-1")
    return b"<< " + entries.encode("latin-1") + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def profile(major, components):
    space = b"CMYK" if components == 4 else b"GRAY"
    header = bytearray(128)
    header[4:8] = b"none"
    header[8] = major
    header[12:16] = b"prtr"
    header[16:20] = space
    header[20:24] = b"Lab "
    header[36:40] = b"acsp"
    body = bytes(header) + (0).to_bytes(4, "big")
    body = len(body).to_bytes(4, "big") + body[4:]
    return stream("/N %d" % components, body)


catalog = "<< /Type/Catalog /Pages 2 0 R"
if fixture.get("xmp", True):
    catalog += " /Metadata 4 0 R"
    xmp = ('<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>\n'
           '<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
           '<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">'
           '<dc:format>application/pdf</dc:format></rdf:Description></rdf:RDF></x:xmpmeta>\n'
           '<?xpacket end="w"?>')
    objects[4] = stream("/Type/Metadata /Subtype/XML", xmp)

intent = fixture.get("intent", {})
if intent is not None:
    identifier = intent.get("identifier", "FOGRA39")
    condition = intent.get("condition", "Coated FOGRA39 (ISO 12647-2:2004)")
    registry = intent.get("registry", "http://www.color.org")
    entries = "/Type/OutputIntent /S/GTS_PDFX /OutputConditionIdentifier(%s) /OutputCondition(%s) /Info(%s)" % (
        identifier, condition, condition)
    if registry:
        entries += " /RegistryName(%s)" % registry
    major = intent.get("profile", 2)
    if major is not None:
        entries += " /DestOutputProfile 6 0 R"
        objects[6] = profile(major, intent.get("components", 4))
    objects[5] = "<< " + entries + " >>"
    refs = "5 0 R"
    if intent.get("shared"):
        objects[7] = "<< " + entries + " >>"
        refs += " 7 0 R"
    catalog += " /OutputIntents [" + refs + "]"
objects[1] = catalog + " >>"

objects[3] = "<< /Producer(Pellam Layout) /GTS_PDFXVersion(PDF/X-1:2003) %s >>" % fixture.get("info", "/Trapped/False")

kids = []
for i, page in enumerate(fixture.get("pages", [{}])):
    number = 8 + 2 * i
    kids.append("%d 0 R" % number)
    objects[number] = "<< /Type/Page/Parent 2 0 R /MediaBox [0 0 200 100] %s /Resources %s /Contents %d 0 R >>" % (
        page.get("entries", "/TrimBox [0 0 200 100]"), page.get("resources", "<< >>"), number + 1)
    objects[number + 1] = stream("", page.get("content", ""))
objects[2] = "<< /Type/Pages/Kids [%s] /Count %d >>" % (" ".join(kids), len(kids))

for key, body in fixture.get("objects", {}).items():
    objects[int(key)] = stream(body[0], body[1]) if isinstance(body, list) else body

out = bytearray(fixture.get("header", "%PDF-1.3").encode("latin-1") + b"\n%\xe2\xe3\xcf\xd3\n")
offsets = {}
for number in sorted(objects):
    body = objects[number]
    if isinstance(body, str):
        body = body.encode("latin-1")
    offsets[number] = len(out)
    out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
size = max(objects) + 1 + fixture.get("gaps", 0)
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f\r\n" % size
for number in range(1, size):
    if number in offsets:
        out += b"%010d 00000 n\r\n" % offsets[number]
    else:
        out += b"0000000000 65535 f\r\n"
out += b"trailer\n<< /Size %d /Root 1 0 R /Info 3 0 R /ID [<0102><0102>] >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
open(sys.argv[2], "wb").write(out)
