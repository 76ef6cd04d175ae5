async function f(x) { await null; print('in', x); if (x > 2) throw new Error('late'); return f(x + 1); }
f(0).catch(e => print('caught', e.message)); Promise.reject(7); Promise.resolve().then(() => { undefined.x; });
function* g() { yield* [1, 2]; } [...g()]
