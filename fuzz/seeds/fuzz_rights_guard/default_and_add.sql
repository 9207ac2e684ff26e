3create table d7 (id int, c varchar(100) default (printf('%s', 'a')))
alter table T_Bas_user add c7 varchar(10)
select * from T_Bas_user
