-- The database the provider's tests open on the test server.
CREATE TABLE Customers (
  id INTEGER PRIMARY KEY,
  name nvarchar(40) NOT NULL,
  city varchar(30) DEFAULT 'Paris',
  notes ntext,
  memo text,
  photo image,
  code varbinary(16),
  born datetime,
  visits int DEFAULT 0,
  points bigint,
  rank smallint,
  age tinyint,
  active bit,
  price decimal(10,2),
  balance money,
  ratio float,
  score real,
  guid uniqueidentifier
);
CREATE TABLE Numbers (n int NOT NULL PRIMARY KEY, label nvarchar(20));
CREATE TABLE Notes (body nvarchar(50), tag varchar(10));
CREATE VIEW BigNumbers AS SELECT n FROM Numbers WHERE n > 90;
CREATE TABLE __descriptions (table_name TEXT, column_name TEXT, value TEXT);
INSERT INTO __descriptions VALUES ('Customers', 'name', '客户名称');
INSERT INTO Customers (name, city, notes, memo, photo, code, born, visits, points, rank, age, active, price, balance,
                       ratio, score, guid)
VALUES ('张三', 'Lyon', '长注释', 'long memo', x'0102', x'CAFE', '2024-03-01 10:20:30', 3, 9000000000, -5, 200, 1,
        12.50, 1234.5678, 0.25, 1.5, '6B29FC40-CA47-1067-B31D-00DD010662DA');
INSERT INTO Customers (name) VALUES ('Li Si');
WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < 100)
INSERT INTO Numbers SELECT n, 'n' || n FROM seq;
INSERT INTO Notes VALUES ('same', 'a'), ('same', 'a'), ('other', NULL);
