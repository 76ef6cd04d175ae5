var m = new Map([[1, {a: 1}], ['k', new Set([1, 2])]]), sym = Symbol('s'), big = 2n ** 70n;
var t = new Float64Array([1.5, -0]), p = new Proxy({}, {ownKeys() { throw 1; }}), w = new WeakMap();
var d = new Date(0), r = /(?<y>\d+)/gu, e = new RangeError('r'), f = (a, b = 1, ...c) => a;
m.set(m, m); print(m, sym, big, t, [1, , 3]);
