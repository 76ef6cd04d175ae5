// A splay tree keyed by numbers, each node holding a small record: many
// small objects made, kept for a while and dropped. The tree keeps
// 30,000 nodes; each round inserts a fresh random key and removes the
// smallest one, and every so often walks the whole tree.
(function () {
    var seed = 49734321;
    function random() {
        seed = (seed * 16807) % 2147483647;  // exact in doubles: every run is the same
        return seed / 2147483647;
    }

    function Node(key, value) {
        this.key = key;
        this.value = value;
        this.left = null;
        this.right = null;
    }

    function Tree() {
        this.root = null;
        this.size = 0;
    }

    // Top-down splay: brings the node with the key, or the last node on its
    // path, to the root.
    Tree.prototype.splay = function (key) {
        if (this.root === null) return;
        var header = new Node(null, null);
        var left = header, right = header, current = this.root;
        for (;;) {
            if (key < current.key) {
                if (current.left === null) break;
                if (key < current.left.key) {
                    var rotated = current.left;
                    current.left = rotated.right;
                    rotated.right = current;
                    current = rotated;
                    if (current.left === null) break;
                }
                right.left = current;
                right = current;
                current = current.left;
            } else if (key > current.key) {
                if (current.right === null) break;
                if (key > current.right.key) {
                    var turned = current.right;
                    current.right = turned.left;
                    turned.left = current;
                    current = turned;
                    if (current.right === null) break;
                }
                left.right = current;
                left = current;
                current = current.right;
            } else {
                break;
            }
        }
        left.right = current.left;
        right.left = current.right;
        current.left = header.right;
        current.right = header.left;
        this.root = current;
    };

    Tree.prototype.insert = function (key, value) {
        if (this.root === null) {
            this.root = new Node(key, value);
            this.size = 1;
            return;
        }
        this.splay(key);
        if (this.root.key === key) return;
        var node = new Node(key, value);
        if (key > this.root.key) {
            node.left = this.root;
            node.right = this.root.right;
            this.root.right = null;
        } else {
            node.right = this.root;
            node.left = this.root.left;
            this.root.left = null;
        }
        this.root = node;
        this.size++;
    };

    Tree.prototype.remove = function (key) {
        this.splay(key);
        if (this.root === null || this.root.key !== key) return null;
        var removed = this.root;
        if (this.root.left === null) {
            this.root = this.root.right;
        } else {
            var right = this.root.right;
            this.root = this.root.left;
            this.splay(key);
            this.root.right = right;
        }
        this.size--;
        return removed;
    };

    Tree.prototype.smallest = function () {
        var node = this.root;
        while (node !== null && node.left !== null) node = node.left;
        return node;
    };

    Tree.prototype.walk = function (visit) {
        var stack = [], node = this.root;
        while (stack.length > 0 || node !== null) {
            if (node !== null) {
                stack.push(node);
                node = node.left;
            } else {
                node = stack.pop();
                visit(node);
                node = node.right;
            }
        }
    };

    function record(key) {
        return {
            key: key,
            label: "item " + Math.floor(key * 1000000),
            tags: ["fresh", key < 0.5 ? "low" : "high"],
            position: { x: key * 3, y: key * 7 }
        };
    }

    var tree = new Tree();
    while (tree.size < 30000) {
        var key = random();
        tree.insert(key, record(key));
    }
    var checksum = 0;
    for (var round = 0; round < 20000; round++) {
        var fresh = random();
        tree.insert(fresh, record(fresh));
        var first = tree.smallest();
        checksum += tree.remove(first.key).value.position.x;
        if (round % 5000 === 0) {
            var count = 0;
            tree.walk(function (node) { count += node.value.tags.length; });
            checksum += count;
        }
    }
    return "splay: " + tree.size + " nodes, checksum " + Math.floor(checksum);
})();
