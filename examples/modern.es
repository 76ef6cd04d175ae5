// The same tour in the JavaScript people write today: classes, arrow
// functions, destructuring, template literals, Map, async functions and the
// let and const the listings show like var.
class Sieve {
    constructor(limit) {
        this.limit = limit;
    }

    *primes() {
        const crossed = new Uint8Array(this.limit);
        for (let n = 2; n < this.limit; n++) {
            if (crossed[n]) continue;
            yield n;
            for (let m = n * n; m < this.limit; m += n) crossed[m] = 1;
        }
    }
}

const sieve = new Sieve(30);
const primes = [...sieve.primes()];
const byLastDigit = new Map();
for (const p of primes) {
    const digit = p % 10;
    byLastDigit.set(digit, [...(byLastDigit.get(digit) ?? []), p]);
}

const describe = ({length}, largest = primes.at(-1)) => `${length} primes, the largest is ${largest}`;

async function report() {
    await null;
    console.log("later:", describe(primes));
}

report();
print("Primes below 30:", primes.join(" "));
print("by last digit:", byLastDigit);

`found ${primes.length} primes`
