// An object-heavy simulation: a town of people moving between places, meeting
// on a grid kept as an object of string-keyed cells, each step writing event
// records that a report later sums up and drops.
(function () {
    var seed = 20240611;
    function random() {
        seed = (seed * 16807) % 2147483647;  // exact in doubles: every run is the same
        return seed / 2147483647;
    }

    var kinds = ["home", "work", "shop", "park", "school"];
    var places = [];
    for (var p = 0; p < 400; p++) {
        places.push({ id: p, kind: kinds[p % kinds.length], x: random() * 100, y: random() * 100, visits: 0 });
    }

    function Person(id) {
        this.id = id;
        this.name = "person" + id;
        this.x = random() * 100;
        this.y = random() * 100;
        this.target = places[Math.floor(random() * places.length)];
        this.mood = { energy: 1, friends: {}, history: [] };
    }
    Person.prototype.step = function () {
        var dx = this.target.x - this.x, dy = this.target.y - this.y;
        var distance = Math.sqrt(dx * dx + dy * dy);
        if (distance < 1) {
            this.target.visits++;
            this.mood.history.push({ place: this.target.id, energy: this.mood.energy });
            if (this.mood.history.length > 8) this.mood.history.shift();
            this.target = places[Math.floor(random() * places.length)];
            this.mood.energy = Math.min(1, this.mood.energy + 0.3);
            return { kind: "arrive", who: this.id, at: { x: this.x, y: this.y } };
        }
        var speed = 0.5 + this.mood.energy;
        this.x += dx / distance * speed;
        this.y += dy / distance * speed;
        this.mood.energy = Math.max(0, this.mood.energy - 0.01);
        return null;
    };
    Person.prototype.cell = function () { return Math.floor(this.x / 5) + ":" + Math.floor(this.y / 5); };

    var people = [];
    for (var i = 0; i < 3000; i++) people.push(new Person(i));

    var meetings = 0, arrivals = 0;
    for (var tick = 0; tick < 30; tick++) {
        var events = [];
        var grid = {};
        for (var n = 0; n < people.length; n++) {
            var person = people[n];
            var event = person.step();
            if (event !== null) events.push(event);
            var key = person.cell();
            var cell = grid[key];
            if (cell === undefined) grid[key] = cell = [];
            cell.push(person);
        }
        for (var key2 in grid) {
            var group = grid[key2];
            for (var a = 0; a < group.length && a < 6; a++) {
                for (var b = a + 1; b < group.length && b < 6; b++) {
                    var friends = group[a].mood.friends;
                    friends[group[b].name] = (friends[group[b].name] || 0) + 1;
                    events.push({ kind: "meet", who: [group[a].id, group[b].id], cell: key2 });
                }
            }
        }
        var summary = {};
        for (var e = 0; e < events.length; e++) {
            var kind = events[e].kind;
            summary[kind] = (summary[kind] || 0) + 1;
        }
        meetings += summary.meet || 0;
        arrivals += summary.arrive || 0;
    }
    var busiest = places.slice().sort(function (l, r) { return r.visits - l.visits; })[0];
    return "simulation: " + meetings + " meetings, " + arrivals + " arrivals, busiest place " + busiest.id;
})();
