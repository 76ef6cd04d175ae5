// A short tour of the interpreter: it prints to the log, leaves variables,
// an object, an array and functions behind for the stack listings, and its
// last expression is the result.
var title = "Primes below 30";
var range = {from: 2, to: 30};
var primes = [];

function isPrime(n) {
    for (var d = 2; d * d <= n; d++) {
        if (n % d === 0) return false;
    }
    return n > 1;
}

function collect(from, to) {
    for (var n = from; n < to; n++) {
        if (isPrime(n)) primes.push(n);
    }
    return primes.length;
}

var found = collect(range.from, range.to);
print(title + ":", primes.join(" "));
console.log("found", found, "primes, the largest is", primes[primes.length - 1]);

"found " + found + " primes"
