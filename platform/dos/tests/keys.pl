# Keys as a person types them, in words, made the loader's script (--loader)
# or the bytes that the Linux build reads for the same keys (--linux).
# Words: "text" (its characters), ENTER, BACKSPACE, ESCAPE, LEFT (an arrow:
# no character), F1, CTRL-C, CTRL-Z, and for the loader alone BREAK (Ctrl-
# Break), PAUSE:n (the next key n timer ticks after the one before), BREAK-AFTER:n (a Ctrl-Break
# n ticks after the key before it) and DOS-CTRL-C (DOS finds a Ctrl-C after
# the key before it). Ctrl-Z on an empty line is the end of the Linux bytes.
# Usage: perl keys.pl --loader|--linux < KEYS
use strict;
use warnings;

my $mode = shift @ARGV;
my %loader = (ENTER => "1C0D", BACKSPACE => "0E08", ESCAPE => "011B", LEFT => "4B00",
              F1 => "3B00", "CTRL-C" => "2E03", "CTRL-Z" => "2C1A", BREAK => "B",
              "DOS-CTRL-C" => "D");
my %linux = (ENTER => "\n", BACKSPACE => "\x7f", ESCAPE => "\x1b", LEFT => "\x1b[D",
             F1 => "\x1bOP", "CTRL-Z" => "");
my $text = do { local $/; <STDIN> };
my @out;
while ($text =~ /"([^"]*)"|(\S+)/g) {
  if (defined $1) {
    push @out, $mode eq "--loader" ? (map { sprintf "%04X", ord } split //, $1) : $1;
  } elsif ($2 =~ /^(PAUSE|BREAK-AFTER):(\d+)$/) {
    push @out, ($1 eq "PAUSE" ? "P" : "T") . $2 if $mode eq "--loader";
  } else {
    my $table = $mode eq "--loader" ? \%loader : \%linux;
    die "no key $2 for $mode\n" unless exists $table->{$2};
    push @out, $table->{$2};
  }
}
print $mode eq "--loader" ? join(" ", @out) . "\r\n" : join("", @out);
