# Reference dates for the calendar tests, from Python's own datetime.
#   D <days since 1970-01-01> <year> <month> <day>      every 29th day of the years 1 to 9999
#   S <seconds since 1970-01-01> <year> <month> <day> <hour> <minute>
# Seconds over the whole signed 64-bit range: datetime covers 400 years after 1970, and the
# Gregorian calendar repeats every 400 years (146097 days), so whole cycles are counted apart.
import datetime
import random

EPOCH = datetime.date(1970, 1, 1)
first = datetime.date(1, 1, 1).toordinal()
last = datetime.date(9999, 12, 31).toordinal()
for ordinal in list(range(first, last + 1, 29)) + [last]:
    d = datetime.date.fromordinal(ordinal)
    print("D", ordinal - EPOCH.toordinal(), d.year, d.month, d.day)


def parts(seconds):
    days, second_of_day = divmod(seconds, 86400)
    cycles, rest = divmod(days, 146097)
    d = EPOCH + datetime.timedelta(days=rest)
    return d.year + 400 * cycles, d.month, d.day, second_of_day // 3600, second_of_day % 3600 // 60


rng = random.Random(20261219)
samples = [-2**63, -2**63 + 1, 2**63 - 1, 0, -1, 86399, 86400, -86400, -86401, 951782400, 4107542400]
samples += [rng.randint(-2**63, 2**63 - 1) for _ in range(3000)]
samples += [rng.randint(-10**12, 10**12) for _ in range(3000)]
for s in samples:
    print("S", s, *parts(s))
