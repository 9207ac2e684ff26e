-- Drug stock per warehouse and batch: the table every procedure that reads or moves stock
-- uses. One row per warehouse (dwhId), drug (goodsid) and stock number (stockno); stocknum
-- counts base units. The demo drugs D001 to D005 are the goods 1001 to 1005, and
-- warehouse 1 is the inpatient western pharmacy.

create table if not exists T_Stk_Stock (
  id bigint primary key,
  dwhId bigint not null,
  goodsid bigint not null,
  stockno varchar(50) collate QELCI not null,
  lotno varchar(50) not null default '',
  stocknum numeric(18,4) not null default 0,
  realcPrice numeric(18,4) not null default 0,
  validitydate datetime
);
create unique index if not exists ux_stk_stock_batch on T_Stk_Stock(dwhId, goodsid, stockno);
create index if not exists ix_stk_stock_goods on T_Stk_Stock(goodsid, dwhId);

insert or ignore into T_Stk_Stock(id, dwhId, goodsid, stockno, lotno, stocknum, realcPrice,
    validitydate) values
  (1, 1, 1001, '2026010001', 'A260101', 480, 0.35, '2028-01-31 00:00:00'),
  (2, 1, 1001, '2026020001', 'A260201', 240, 0.36, '2028-02-29 00:00:00'),
  (3, 1, 1002, '2026010002', 'B260105', 200, 0.82, '2027-12-31 00:00:00'),
  (4, 1, 1003, '2026010003', 'C251120', 60, 1.45, '2027-11-30 00:00:00'),
  (5, 1, 1004, '2026010004', 'D260110', 300, 0.05, '2028-06-30 00:00:00'),
  (6, 1, 1005, '2026010005', 'E251201', 40, 3.20, '2027-06-30 00:00:00');
