# The transcript that the Linux build writes for the places given, one pass
# after the other, from the title on, the clock rows masked. An argument
# "N:refused" is an N above 2158, refused with its row and the prompt again.
# Usage: perl passes.pl PI_DECIMALS N...
use strict;
use warnings;

open(my $f, "<", shift @ARGV) or die "pi's decimals: $!";
my $pi = <$f>;
chomp $pi;
my $prompt = "INPUT NO. DECIMAL PLACES N < 2150\n";
print " " x 24, "THE COMPUTATION OF PI\n", " " x 21, "-" x 29, "\n", $prompt;
for my $arg (@ARGV) {
  if ($arg =~ /^(\d+):refused$/) {
    print "$1\nN MUST NOT EXCEED 2158\n$prompt";
    next;
  }
  my $n = $arg;
  print "$n\n";
  my $full = int($n / 50);
  for my $row (0 .. $full - 1) {
    print $row == 0 ? "PI:=3." : " " x 6;
    print substr($pi, $row * 50 + $_ * 5, 5), " " for 0 .. 9;
    printf "  %4d  PL    \n", 50 * ($row + 1);
  }
  print $full == 0 ? "PI:=3." : " " x 6;
  for my $i ($full * 50 .. $n - 1) {
    print substr($pi, $i, 1);
    print " " if ($i + 1) % 5 == 0;
  }
  print "\n\n";
  print "$_ TIME :=<clock>\n" for "STARTING", "ENDING  ", "TOTAL   ";
  print $prompt;
}
