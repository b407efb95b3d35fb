# Writes the seed PDFs of the placed-PDF fuzz targets (run by /usr/bin/python3 in an empty folder;
# then qpdf --object-streams=generate of layers.pdf and mixed.pdf, and qpdf --encrypt '' owner 256
# of layers.pdf, make the other three seeds).
import zlib

def build(objs, root=1):
    out = b'%PDF-1.7\n'
    offs = []
    for i, o in enumerate(objs):
        offs.append(len(out))
        out += b'%d 0 obj\n' % (i + 1) + o + b'\nendobj\n'
    x = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f\r\n' % (len(objs) + 1)
    out += b''.join(b'%010d 00000 n\r\n' % o for o in offs)
    out += b'trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1, root, x)
    return out
def stream(d, data):
    return b'<< ' + d + b' /Length %d >>\nstream\n' % len(data) + data + b'\nendstream'
def page(content, res=b'<< >>', extra=b'', more=[], cat=b''):
    return build([b'<< /Type /Catalog /Pages 2 0 R ' + cat + b'>>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
                  b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources ' + res + b' ' + extra + b'>>',
                  stream(b'', content)] + more)
seeds = {
 'rect': page(b'1 0 0 rg 10 10 80 40 re f 0 0 1 RG 4 w 20 80 m 180 20 l S'),
 'layers': page(b'/OC /PR BDC 1 0 0 rg 0 20 100 80 re f EMC /OC /PB BDC 0 0 1 rg 100 20 100 80 re f EMC',
                b'<< /Properties << /PR 5 0 R /PB 6 0 R >> >>', b'',
                [b'<< /Type /OCG /Name (Red) >>', b'<< /Type /OCG /Name (Blue) >>'],
                b'/OCProperties << /OCGs [5 0 R 6 0 R] /D << /BaseState /OFF /ON [5 0 R] >> >> '),
 'mixed': page(b'BT /F 18 Tf 20 60 Td (Text) Tj ET q 50 0 0 50 100 20 cm /Im Do Q /M gs 0 0 50 50 re f /Pattern cs /P scn 120 0 60 30 re f q 0 0 20 20 re W n /Sh sh Q 3 Tr BT /F 9 Tf (x) Tj ET',
               b'<< /Font << /F << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /XObject << /Im 5 0 R >> /ExtGState << /M << /SMask << /S /Luminosity /G 6 0 R >> /ca 0.5 >> >> /Pattern << /P 7 0 R >> /Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 20 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> >>',
               b'/Rotate 90 /CropBox [5 5 195 95] /TrimBox [10 10 190 90]',
               [stream(b'/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8', b'\x10\x20\x30\x40'),
                stream(b'/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency /CS /DeviceGray >>', b'1 g 0 0 100 100 re f'),
                stream(b'/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << >>', b'0 0 5 5 re f')]),
 'thin': page(b'0 g -10 50 220 60 re f', b'<< >>', b'/CropBox [100 10 100.001 90] /Group << /S /Transparency /CS /DeviceRGB >>'),
 'type3': page(b'BT /T 12 Tf 10 10 Td (ab) Tj ET', b'<< /Font << /T 5 0 R >> >>', b'',
               [b'<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a 6 0 R /b 6 0 R >> /Encoding << /Differences [97 /a /b] >> /FirstChar 97 /LastChar 98 /Widths [1000 1000] /Resources << /Font << /T 5 0 R >> >> >>',
                stream(b'', b'1000 0 d0 0 0 800 800 re f BT /T 1 Tf (a) Tj ET')]),
 # Colour management: DeviceCMYK, an embedded CMYK profile (Flate), spot, indexed and ICC-based
 # images (one colour-keyed), a spot shading, a mesh, a CMYK group, a soft mask with a backdrop, Lab.
 'colour': page(b'0.2 0.9 0 0.1 k 0 0 20 20 re f /I cs 0.1 0.7 0.3 0 sc 20 0 20 20 re f /S cs 0.7 sc 40 0 20 20 re f '
                b'/X cs 1 sc 60 0 20 20 re f q 20 0 0 20 80 0 cm /A Do Q q 20 0 0 20 100 0 cm /B Do Q '
                b'q 20 0 0 20 120 0 cm /C Do Q q 140 0 20 20 re W n /R sh Q q 160 0 m 180 0 l 170 20 l h W n /M sh Q '
                b'/G gs q 180 0 20 20 re W n /Fm Do Q /L cs 60 40 -30 sc 0 20 20 20 re f',
                b'<< /ColorSpace << /I [/ICCBased 5 0 R] /S [/Separation /Orange /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.6 1 0.1] /N 1 >>] '
                b'/X [/Indexed [/ICCBased 5 0 R] 1 <00000000B3194D00>] /L [/Lab << /WhitePoint [0.9642 1 0.8249] >>] >> /XObject << /A 6 0 R /B 7 0 R /C 8 0 R /Fm 9 0 R >> '
                b'/Shading << /R << /ShadingType 3 /ColorSpace [/Separation /Orange /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.6 1 0.1] /N 1 >>] /Coords [150 10 0 150 10 10] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> '
                b'/M 10 0 R >> /ExtGState << /G << /SMask << /S /Luminosity /G 9 0 R /BC [0.5 0 0 0] >> >> >> >>', b'',
                [stream(b'/N 4 /Filter /FlateDecode', zlib.compress(open('/usr/share/color/icc/ghostscript/ps_cmyk.icc', 'rb').read(), 9)),
                 stream(b'/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace [/ICCBased 5 0 R] /BitsPerComponent 8 /Mask [0 10 0 10 0 10 0 10]', b'\x33\xcc\x19\x0a\x00\x00\x00\x00'),
                 stream(b'/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace [/Separation /Orange /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.6 1 0.1] /N 1 >>] /BitsPerComponent 8', b'\x40\xc0'),
                 stream(b'/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace [/Indexed /DeviceCMYK 1 <00000000B3194D00>] /BitsPerComponent 8', b'\x00\x01'),
                 stream(b'/Type /XObject /Subtype /Form /BBox [0 0 240 20] /Group << /S /Transparency /CS /DeviceCMYK >>', b'0 0.5 0.5 0 k 180 0 20 20 re f'),
                 stream(b'/ShadingType 4 /ColorSpace /DeviceCMYK /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1 0 1]',
                        bytes([0, 160, 0, 255, 0, 0, 0, 0, 180, 0, 0, 255, 0, 0, 0, 170, 20, 0, 0, 255, 0]))]),
}
for name, data in seeds.items():
    open(name + '.pdf', 'wb').write(data)
